// The output and timing switches: outputs enabled, FLL, 1PPS, NMEA and low power.
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QString>
#include <optional>
#include <vector>

#include "frmMain.h"
#include "window_texts.h"
#include "config/feature_report.h"
#include "config/firmware_version.h"

namespace qtx {

namespace {

// The one-byte command of a switch; nullopt when the device's feature report cannot carry it.
std::optional<std::vector<uint8_t>> SwitchCommand(const AppState& state, CommandCode code,
                                                  int value) {
  return BuildOneByteCommand(state.Capabilities.FeatureReportLength, code,
                             static_cast<uint8_t>(value));
}

}  // namespace

void frmMain::OUT1EN_Click() {
  if (state.CommandGuard()) {
    for (const Report& report :
         OutputsEnabledReports(state.Capabilities.FeatureReportLength, Value(OUT1EN) == 1)) {
      SendFeatureReport(report);
    }
  }
  if (Out1Freq->isEnabled()) Out1Freq->setFocus();
}

void frmMain::FLL_Click() {
  if (state.CommandGuard()) {
    if (const auto report = SwitchCommand(state, CommandCode::FllMode, Value(FLL))) {
      SendFeatureReport(*report);
    }
  }
  if (Out1Freq->isEnabled()) Out1Freq->setFocus();
}

void frmMain::PPS_Click() { SwitchOut1Mode(PPS, NMEA, CommandCode::PpsMode, texts::kOut1PpsText); }

void frmMain::NMEA_Click() {
  SwitchOut1Mode(NMEA, PPS, CommandCode::NmeaMode, texts::kOut1NmeaText);
}

// 1PPS and NMEA each take OUT1 over: while one is on, OUT1 has no frequency, the other mode
// cannot be chosen and, where the firmware has it, OUT1's low power is off.
void frmMain::SwitchOut1Mode(QCheckBox* mode, QCheckBox* otherMode, CommandCode code,
                             const char* out1Text) {
  if (state.CommandGuard() && Value(mode) == 1 && Out1ClashesWithDevice(true)) return;
  if (state.CommandGuard()) {
    if (const auto report = SwitchCommand(state, code, Value(mode))) SendFeatureReport(*report);
  }
  if (Value(mode) == 1) {
    otherMode->setEnabled(false);
    Out1Freq->setEnabled(false);
    FindFreq->setEnabled(false);
    Out1Freq->setText(QString::fromLatin1(out1Text));
    if (Out1ModeForcesLowPowerOff(state.FirmwareMajor, state.FirmwareMinor)) {
      Out1power->setEnabled(false);
      SetValue(Out1power, 0);
    }
  } else {
    Out1Freq->setEnabled(true);
    FindFreq->setEnabled(true);
    // Only the device knows the frequency OUT1 returns to, and which modes the window allows.
    LoadDeviceSettings();
  }
  if (Out1Freq->isEnabled()) Out1Freq->setFocus();
}

void frmMain::Out1power_Click() {
  if (!state.CommandGuard() || !state.FirmwareAtLeast(kLowPowerFirmwareMinor)) return;
  if (Value(Out1power) == 1 && Out1ClashesWithDevice(false)) return;
  for (const Report& report : Out1LowPowerReports(state.Capabilities.FeatureReportLength,
                                                  Value(Out1power) == 1, IsSingleOutputModel())) {
    SendFeatureReport(report);
  }
}

void frmMain::Out2power_Click() {
  if (!state.CommandGuard() || !state.FirmwareAtLeast(kLowPowerFirmwareMinor)) return;
  for (const Report& report :
       Out2LowPowerReports(state.Capabilities.FeatureReportLength, Value(Out2power) == 1)) {
    SendFeatureReport(report);
  }
}

}  // namespace qtx
