// A window holding one simulated device in the loaded state, set up directly so that the
// frequency and switch handlers can be driven without the discovery and load procedures.
#pragma once

#include <QCheckBox>
#include <QColor>
#include <QLineEdit>
#include <QLocale>
#include <QPalette>
#include <QPushButton>
#include <cstdint>
#include <ostream>
#include <string>

#include "support/window_fixture.h"

namespace qtx::testing {

// The three flags of the send guard; each one clear must keep a command from going out.
struct GuardCase {
  const char* name;
  Flag AppState::*flag;
};
inline void PrintTo(const GuardCase& c, std::ostream* os) { *os << c.name; }

inline const GuardCase kGuardCases[] = {
    {"DeviceListNotReady", &AppState::DeviceListReady},
    {"DeviceNotOpen", &AppState::DeviceOpen},
    {"SettingsNotLoaded", &AppState::SettingsLoaded},
};

class LoadedWindowTest : public WindowTest {
 protected:
  void SetUp() override {
    // The point-decimal cases must not depend on the machine's locale.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  }

  // What FindTheHid and a completed settings load leave behind for device: both handles open,
  // attributes and report lengths read, the firmware fields derived, the three flags set and
  // the controls enabled as the window shows them for a device in frequency mode.
  sim::SimDevice& OpenLoaded(uint16_t productId = family::kProductId7308,
                             uint16_t release = 0x0108, uint16_t featureReportLength = 65) {
    sim::DeviceIdentity identity = sim::DeviceIdentity::ForModel(productId, u"QTX00001", release);
    identity.featureReportLength = featureReportLength;
    sim::SimDevice& device = sim.bus.AddDevice(identity);

    TestableForm& window = BuildWindow();
    window.show();
    AppState& s = State();
    const std::string path = sim.bus.PathOf(device);
    s.DeviceHandle = sim.bus.Open(path, false);
    s.OverlappedHandle = sim.bus.Open(path, true);
    s.DeviceAttributes.Size = 12;
    sim.bus.GetAttributes(s.DeviceHandle, s.DeviceAttributes);
    sim.bus.GetCapabilities(s.DeviceHandle, s.Capabilities);
    s.FirmwareMajor = static_cast<int16_t>(release >> 8);
    s.FirmwareMinor = static_cast<int16_t>(release & 0xFF);
    s.LastEnableState = kSet;

    const bool twoOutputs = productId != family::kSingleOutputProductId;
    const bool lowPower = s.FirmwareAtLeast(3);
    for (QWidget* w : {static_cast<QWidget*>(window.OUT1EN), static_cast<QWidget*>(window.FLL),
                       static_cast<QWidget*>(window.Out1Freq),
                       static_cast<QWidget*>(window.FindFreq)}) {
      w->setEnabled(true);
    }
    window.PPS->setEnabled(twoOutputs);
    window.NMEA->setEnabled(twoOutputs && s.FirmwareAtLeast(8));
    window.Out2Freq->setEnabled(twoOutputs);
    window.FindFreq2->setEnabled(twoOutputs);
    window.Out1power->setEnabled(lowPower);
    window.Out2power->setEnabled(lowPower && twoOutputs);
    window.Out1Freq->setText(QStringLiteral("10000000"));
    window.Out2Freq->setText(QStringLiteral("10000000"));

    s.DeviceListReady = kSet;
    s.DeviceOpen = kSet;
    s.SettingsLoaded = kSet;
    device.ClearReceivedReports();
    return device;
  }

  // The guard off, for arranging boxes through the program without sending anything.
  void WithoutSending(auto&& arrange) {
    AppState& s = State();
    const Flag saved = s.SettingsLoaded;
    s.SettingsLoaded = kClear;
    arrange();
    s.SettingsLoaded = saved;
  }

  // The colour the box shows while enabled; a disabled box shows the theme's disabled look.
  static QColor BackColor(const QLineEdit* box) {
    return box->palette().color(QPalette::Active, QPalette::Base);
  }

  static inline const QColor kWhite{255, 255, 255};
  static inline const QColor kRed{255, 0, 0};
};

}  // namespace qtx::testing
