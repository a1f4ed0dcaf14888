// Following the device when another program changes its settings: the configuration report is
// read again every few seconds and the window reloads when it differs from what the last load
// read; a click that would put OUT1 low power beside 1PPS or NMEA asks the device first.
#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>

#include "frmMain.h"
#include "base/log_categories.h"
#include "config/feature_report.h"
#include "config/firmware_version.h"
#include "device/hid_platform.h"

namespace qtx {

namespace {

// Logs what went wrong with a configuration read, once for a run of reads that went wrong the
// same way (the watch reads every few seconds); an empty problem ends the run.
void LogConfigReadProblem(std::string& lastLogged, const std::string& problem) {
  if (problem == lastLogged) return;
  lastLogged = problem;
  if (!problem.empty()) qCWarning(lcDevice).noquote() << QString::fromStdString(problem);
}

}  // namespace

std::optional<DeviceConfig> frmMain::ReadDeviceConfig() {
  const uint16_t reportLength = state.Capabilities.FeatureReportLength;
  const std::string failed = state.DevicePath + ": cannot read the configuration report: ";
  if (reportLength == 0) {
    // A device without feature reports has no settings to read.
    state.LastResult = 0;
    LogConfigReadProblem(configReadProblem, failed + ConfigReadFailureText(reportLength, {}));
    return std::nullopt;
  }
  // The buffer holds whatever length the device declares, and never less than the layout
  // decodes, so a long report cannot overrun it.
  std::vector<uint8_t> report(std::max<std::size_t>(kConfigReportBufferBytes, reportLength), 0);
  const bool ok =
      platform.hid->GetFeature(state.DeviceHandle, std::span<uint8_t>(report).first(reportLength));
  state.LastResult = ok ? 1 : 0;
  if (!ok) {
    LogConfigReadProblem(configReadProblem,
                         failed + ConfigReadFailureText(reportLength, platform.hid->LastFailure()));
    return std::nullopt;
  }
  const std::string shortReport = ShortConfigReportText(reportLength);
  LogConfigReadProblem(configReadProblem,
                       shortReport.empty() ? std::string() : state.DevicePath + ": " + shortReport);
  return DecodeConfigReport(std::span<const uint8_t>(report).first(kConfigReportBufferBytes),
                            state.FirmwareMajor, state.FirmwareMinor);
}

bool frmMain::SettingsBeingEdited() const {
  if (QApplication::activeModalWidget() != nullptr ||
      QApplication::mouseButtons() != Qt::NoButton) {
    return true;
  }
  for (const QComboBox* list : {dynmodel, SerNo}) {
    if (list->view() != nullptr && list->view()->isVisible()) return true;
  }
  // Typed but not yet set: a reload would replace the text.
  const QLineEdit* const boxes[] = {Out1Freq, Out2Freq};
  return std::any_of(std::begin(boxes), std::end(boxes), [](const QLineEdit* box) {
    return box->hasFocus() && box->isModified();
  });
}

void frmMain::SettingsWatch_Timer() {
  // Inside a tick or a load the window is between two states; the next interval tries again.
  if (tickRunning || loadNesting > 0 || shutDown || !state.CommandGuard()) return;
  if (SettingsBeingEdited()) return;
  const std::optional<DeviceConfig> now = ReadDeviceConfig();
  // A failed read is the poll loop's to notice; a load whose read failed is done again.
  if (!now || (loadedConfig && SameSettings(*now, *loadedConfig))) return;
  // The load puts the focus into the OUT1 box; a keyboard user keeps the place they were at.
  const QPointer<QWidget> focused = QApplication::focusWidget();
  LoadDeviceSettings();
  if (focused != nullptr && focused->isEnabled() && focused->isVisible()) focused->setFocus();
}

bool frmMain::Out1ClashesWithDevice(bool turningModeOn) {
  if (!Out1ModeForcesLowPowerOff(state.FirmwareMajor, state.FirmwareMinor)) return false;
  const std::optional<DeviceConfig> now = ReadDeviceConfig();
  if (!now) return false;
  const bool modeOn = now->pps.value_or(false) || now->nmea.value_or(false);
  const bool lowPowerOn = now->out1LowPower.value_or(false);
  // Low power asked for while the device has a mode on, or a mode while the device has low power
  // on that the window does not show: the device holds what another program set.
  const bool clash = turningModeOn ? lowPowerOn && Value(Out1power) == 0 : modeOn;
  if (clash) LoadDeviceSettings();
  return clash;
}

}  // namespace qtx
