// The output and timing switches: outputs enabled, FLL, 1PPS, NMEA and low power.
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QString>
#include <optional>
#include <vector>

#include "app/frmMain.h"
#include "config/feature_report.h"

namespace qtx {

namespace {

// Firmware 1.3 brought the low-power mode of the outputs.
constexpr int16_t kLowPowerFirmwareMinor = 3;

// Outputs enabled carries 3 (both outputs) for a ticked box.
constexpr int kOutputsOnFactor = 3;

constexpr char kPpsText[] = "1PPS";
constexpr char kNmeaText[] = "NMEA";

// The one-byte command of a switch; nullopt when the device's feature report cannot carry it.
std::optional<std::vector<uint8_t>> SwitchCommand(const AppState& state, CommandCode code,
                                                  int value) {
  return BuildOneByteCommand(state.Capabilities.FeatureReportLength, code,
                             static_cast<uint8_t>(value));
}

}  // namespace

void frmMain::OUT1EN_Click() {
  if (state.CommandGuard()) {
    if (const auto report =
            SwitchCommand(state, CommandCode::OutputsEnabled, Value(OUT1EN) * kOutputsOnFactor)) {
      SendFeatureReport(*report);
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

void frmMain::PPS_Click() {
  if (state.CommandGuard()) {
    if (const auto report = SwitchCommand(state, CommandCode::PpsMode, Value(PPS))) {
      SendFeatureReport(*report);
    }
  }
  if (Value(PPS) == 1) {
    // 1PPS takes OUT1 over: no frequency, no NMEA, and no low power where the firmware has it.
    NMEA->setEnabled(false);
    Out1Freq->setEnabled(false);
    FindFreq->setEnabled(false);
    Out1Freq->setText(QString::fromLatin1(kPpsText));
    if (state.FirmwareAtLeast(kLowPowerFirmwareMinor)) {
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

void frmMain::NMEA_Click() {
  if (state.CommandGuard()) {
    if (const auto report = SwitchCommand(state, CommandCode::NmeaMode, Value(NMEA))) {
      SendFeatureReport(*report);
    }
  }
  if (Value(NMEA) == 1) {
    // NMEA data takes OUT1 over: no frequency, no 1PPS, and no low power where the firmware has it.
    PPS->setEnabled(false);
    Out1Freq->setEnabled(false);
    FindFreq->setEnabled(false);
    Out1Freq->setText(QString::fromLatin1(kNmeaText));
    if (state.FirmwareAtLeast(kLowPowerFirmwareMinor)) {
      Out1power->setEnabled(false);
      SetValue(Out1power, 0);
    }
  } else {
    Out1Freq->setEnabled(true);
    FindFreq->setEnabled(true);
    LoadDeviceSettings();
  }
  if (Out1Freq->isEnabled()) Out1Freq->setFocus();
}

void frmMain::Out1power_Click() {
  if (!state.CommandGuard() || !state.FirmwareAtLeast(kLowPowerFirmwareMinor)) return;
  if (const auto report = SwitchCommand(state, CommandCode::Out1LowPower, Value(Out1power))) {
    SendFeatureReport(*report);
    // The single-output model's one switch sets both output stages.
    if (IsSingleOutputModel()) {
      std::vector<uint8_t> both = *report;
      both[1] = static_cast<uint8_t>(CommandCode::Out2LowPower);
      SendFeatureReport(both);
    }
  }
}

void frmMain::Out2power_Click() {
  if (!state.CommandGuard() || !state.FirmwareAtLeast(kLowPowerFirmwareMinor)) return;
  if (const auto report = SwitchCommand(state, CommandCode::Out2LowPower, Value(Out2power))) {
    SendFeatureReport(*report);
  }
}

}  // namespace qtx
