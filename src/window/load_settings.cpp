// Loading the opened device's settings into the window.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <algorithm>
#include <cstddef>
#include <initializer_list>
#include <optional>
#include <vector>

#include "frmMain.h"
#include "window_texts.h"
#include "config/config_report.h"
#include "config/dynamic_model.h"
#include "config/firmware_version.h"
#include "config/frequency_pair.h"
#include "config/gnss_systems.h"
#include "config/message_boxes.h"
#include "device/device_family.h"
#include "device/family_walk.h"
#include "device/hid_platform.h"
#include "device/sleeper.h"
#include "gnss/message_rate_command.h"

namespace qtx {

namespace {

// A consistent device nests one reload (a cleared 1PPS or NMEA); deeper means it keeps flipping.
constexpr int kMaxLoadNesting = 4;

// Counts one for as long as it lasts, also when the load stops early: a run of the load, or a
// hold on the GNSS command.
class ScopedCount {
 public:
  explicit ScopedCount(int& count) : count(count) { ++count; }
  ~ScopedCount() { --count; }
  ScopedCount(const ScopedCount&) = delete;
  ScopedCount& operator=(const ScopedCount&) = delete;

 private:
  int& count;
};

QString UnsupportedFirmwareText(const std::string& firmwareText) {
  const QString lineBreak = QString::fromLatin1(texts::kUnsupportedFirmwareLineBreak);
  return QString::fromLatin1(texts::kUnsupportedFirmwareDownload) + lineBreak +
         QString::fromLatin1(family::kMakerSite) + lineBreak +
         QString::fromLatin1(texts::kUnsupportedFirmwareUse) + QString::fromStdString(firmwareText);
}

}  // namespace

// A load may run inside another: setting a box runs its click handling, and a 1PPS or NMEA box
// the load clears reloads the settings. The nested load reads the device again and completes on
// its own, so it may send the corrected GNSS selection and switch OUT1 low power off; the outer
// load, seeing completedLoads move past the count it read its report at, leaves those two to it.
// loadNesting stops a device that keeps flipping its modes kMaxLoadNesting loads deep, and
// gnssSendHolds keeps the boxes' rules from sending the selection before a load's end.
void frmMain::LoadDeviceSettings() {
  if (loadNesting >= kMaxLoadNesting) return;
  const ScopedCount nesting(loadNesting);

  ClearDeviceSettings();
  if (state.DeviceOpen != kSet) return;
  ReadDeviceIdentity();
  if (RefuseUnsupportedFirmware()) return;
  EnableLoadedControls();
  const ShownReport shown = ShowDeviceConfig();
  CompleteLoad(shown);
}

// Empties and disables what a load fills, as it stands with no device.
void frmMain::ClearDeviceSettings() {
  state.SettingsLoaded = kClear;
  SetCaption(lblManuf, QString());
  SetCaption(lblProduct, QString());
  SetCaption(lblVersion, QString());
  Diagnostics->setEnabled(false);
  SetValue(OUT1EN, 1);
  OUT1EN->setEnabled(false);
  Out1Freq->setText(QString());
  Out1Freq->setEnabled(false);
  FindFreq->setEnabled(false);
  Out2Freq->setText(QString());
  Out2Freq->setEnabled(false);
  FindFreq2->setEnabled(false);
  EnableDeviceControls(kClear);
}

// The manufacturer and product strings, and the firmware version from the device's release.
void frmMain::ReadDeviceIdentity() {
  const DeviceLabels labels = ReadDeviceLabels(
      *platform.hid, *platform.sleeper, state.OverlappedHandle, state.DeviceAttributes);
  if (labels.manufacturer) {
    SetCaption(lblManuf, QStringLiteral(" ") + *labels.manufacturer);
    lblManuf->setEnabled(true);
  }
  // The firmware gates are the open device's own, whatever its strings say: a device without a
  // manufacturer string must not inherit the version of the device before it.
  state.FirmwareMajor = labels.firmware.major;
  state.FirmwareMinor = labels.firmware.minor;
  state.FirmwareText = labels.firmware.text;
  SetCaption(lblVersion, QStringLiteral(" ") + QString::fromStdString(state.FirmwareText));
  if (labels.product) {
    SetCaption(lblProduct, QStringLiteral(" ") + *labels.product);
    lblProduct->setEnabled(true);
  }
  state.LastResult = labels.product ? 1 : 0;
}

// A later major version speaks a protocol this program does not know: says so and stops the load.
bool frmMain::RefuseUnsupportedFirmware() {
  if (FirmwareSupported(state.FirmwareMajor)) return false;
  platform.messages->ShowInformation(this, QString::fromLatin1(texts::kUnsupportedFirmwareTitle),
                                     UnsupportedFirmwareText(state.FirmwareText));
  // The device stays open; the user may still pick another one.
  RestoreSerialRow();
  return true;
}

// The controls every supported device has, and those of two-output models.
void frmMain::EnableLoadedControls() {
  for (QWidget* control : std::initializer_list<QWidget*>{Diagnostics, OUT1EN, Out1Freq,
                                                           FindFreq, FLL}) {
    control->setEnabled(true);
  }
  state.AntennaCurrent = -1;
  const bool hasOut2 = !IsSingleOutputModel();
  Out2Freq->setEnabled(hasOut2);
  FindFreq2->setEnabled(hasOut2);
  NMEA->setEnabled(hasOut2);
  Out2power->setEnabled(hasOut2);
  platform.sleeper->Sleep(family::kRequestPauseMs);
}

// Reads the configuration report and shows it in the boxes the device's firmware has.
frmMain::ShownReport frmMain::ShowDeviceConfig() {
  loadedConfig = ReadDeviceConfig();
  // What the device reported that the window shows otherwise, put right at the end of the load
  // unless a load nested in this one did (see LoadDeviceSettings).
  ShownReport shown;
  shown.loadsBefore = completedLoads;
  if (loadedConfig) {
    // Copied before any box is set: a nested load may run from a click handling below, and it
    // keeps what it reads after its own commands as the loaded settings.
    const DeviceConfig config = *loadedConfig;
    const QLocale locale;
    if (config.format == ConfigReportFormat::Format0) {
      SetValue(OUT1EN, config.outputsEnabled.value_or(false) ? 1 : 0);
      Out1Freq->setText(QString::number(config.out1WholeHertz.value_or(0)));
      if (Out1Freq->isEnabled()) FocusWithCaretAtEnd(Out1Freq);
    } else if (config.format == ConfigReportFormat::Format1) {
      Out1Freq->setText(PairToText(config.out1Pair.value_or(FrequencyPair{}), locale));
      if (Out1Freq->isEnabled()) FocusWithCaretAtEnd(Out1Freq);
      Out2Freq->setText(PairToText(config.out2Pair.value_or(FrequencyPair{}), locale));
      SetValue(FLL, config.fll.value_or(false) ? 1 : 0);
      if (state.FirmwareAtLeast(kLowPowerFirmwareMinor)) {
        SetValue(Out1power, config.out1LowPower.value_or(false) ? 1 : 0);
        SetValue(Out2power, config.out2LowPower.value_or(false) ? 1 : 0);
      }
      shown.out1LowPowerInMode = config.out1LowPower.value_or(false) &&
                                 (config.pps.value_or(false) || config.nmea.value_or(false));
      SetValue(PPS, config.pps.value_or(false) ? 1 : 0);
      SetValue(OUT1EN, config.outputsEnabled.value_or(false) ? 1 : 0);
      if (state.FirmwareAtLeast(kGnssFirmwareMinor)) {
        const uint8_t mask = config.gnssMask.value_or(0);
        const uint8_t model = config.dynamicModel.value_or(0);
        {
          // The boxes' rules run, but the selection goes out once, at the end, if at all.
          const ScopedCount hold(gnssSendHolds);
          SetGnssBoxes(mask);
        }
        FillDynamicModelList();
        ListSelect(dynmodel, DynamicModelEntry(model));
        // After a nested load the mask it sent, if any, is what the device holds.
        if (completedLoads == shown.loadsBefore) state.GnssMask = mask;
        state.DynamicModelCode = model;
        shown.gnssMask = mask;
      }
      if (state.FirmwareAtLeast(kAntennaNmeaFirmwareMinor)) {
        state.AntennaCurrent = config.antennaCurrent.value_or(0);
        if (config.nmea.value_or(false)) {
          SetValue(NMEA, 1);
          PPS->setEnabled(false);
        } else {
          SetValue(NMEA, 0);
        }
      }
    }
  }
  return shown;
}

// Marks the settings loaded, switches the navigation messages on and puts right what the device
// reported against the window's rules.
void frmMain::CompleteLoad(const ShownReport& shown) {
  state.SettingsLoaded = kSet;
  NoteDeviceFrequencies();
  SetNavigationMessageRates(NavigationMessageRate(state.FirmwareMajor, state.FirmwareMinor));
  FlattenSatelliteBars();
  EnableDeviceControls(kSet);
  const bool nestedLoadCompleted = completedLoads != shown.loadsBefore;

  // 1PPS and NMEA take OUT1 over, so the window shows its low power off; so must the device.
  if (shown.out1LowPowerInMode && !nestedLoadCompleted) Out1power_Click();

  // The device may report GLONASS together with BeiDou beside GPS, SBAS or Galileo; correct it.
  if (state.FirmwareAtLeast(kGnssFirmwareMinor)) {
    {
      const ScopedCount hold(gnssSendHolds);
      if (PrimaryGnssInUse()) {
        LockPairBesidePrimary();
      } else if ((TickedGnssMask() & kPairedGnssBits) == kPairedGnssBits) {
        LockPrimaryBesidePair();
      }
    }
    // The corrected selection goes to the device once; a selection that obeys the rules is
    // shown as reported and needs no command.
    if (shown.gnssMask && !nestedLoadCompleted &&
        TickedGnssMask() != (*shown.gnssMask & kAllGnssBits)) {
      SendGnssSelection();
    }
  }
  ++completedLoads;

  // The disabling at the start emptied the serial row; the open device is still the listed one.
  RestoreSerialRow();
}

}  // namespace qtx
