// qtx-gpsdoctl factory-reset --yes: the window's factory reset, then the read-back.
#include <QCommandLineParser>
#include <cstdio>
#include <vector>

#include "cli_parser.h"
#include "commands.h"
#include "device_choice.h"
#include "device_opening.h"
#include "exit_codes.h"
#include "send_and_verify.h"
#include "setting_text.h"
#include "config/factory_defaults.h"
#include "config/firmware_version.h"
#include "device/sleeper.h"

namespace qtx::ctl {

namespace {

// The settings the device must report after reset, as set would check them.
QStringList FactorySettings(const DeviceSession& device, const FactoryReset& reset) {
  // The frequencies come from the reset sequence and not from a fixed 10 MHz, since the outputs
  // may keep their own when the device was in 1PPS or NMEA mode.
  const auto frequency = [](const FrequencyPair& pair) {
    return QString::fromStdString(ExactFrequencyText(pair));
  };
  QStringList settings = {QStringLiteral("outputs=on"),
                          QStringLiteral("out1=") + frequency(reset.out1),
                          QStringLiteral("fll=off")};
  // Only settings that this model and firmware have are listed. A single-output device below the
  // later firmware gates gets three entries; a two-output device that meets all the gates gets
  // ten.
  if (!device.SingleOutput()) {
    settings << QStringLiteral("out2=") + frequency(reset.out2) << QStringLiteral("pps=off");
    if (device.FirmwareAtLeast(kAntennaNmeaFirmwareMinor)) settings << QStringLiteral("nmea=off");
  }
  if (device.FirmwareAtLeast(kLowPowerFirmwareMinor)) {
    settings << QStringLiteral("out1-low-power=off");
    if (!device.SingleOutput()) settings << QStringLiteral("out2-low-power=off");
  }
  if (device.FirmwareAtLeast(kGnssFirmwareMinor)) {
    settings << QStringLiteral("gnss=") + QString::fromStdString(GnssMaskText(kFactoryGnssMask))
             << QStringLiteral("dynmodel=stationary");
  }
  return settings;
}

// Each command of the sequence by its code and value, as the interruption message lists them.
std::vector<std::string> StepNames(const std::vector<FactoryResetStep>& steps) {
  std::vector<std::string> names;
  for (const FactoryResetStep& step : steps) {
    char text[32];
    const auto byte = [&step](std::size_t i) -> unsigned {
      // A report too short to hold the byte reads as 0 instead of running past its end.
      return i < step.report.size() ? step.report[i] : 0u;
    };
    // Bytes 1 and 2 of 0x0a and 0x01 give "command 10 (0a 01)". The longest text, "command 255 (ff
    // ff)", has 19 characters and fits the buffer.
    std::snprintf(text, sizeof text, "command %u (%02x %02x)", byte(1), byte(1), byte(2));
    names.emplace_back(text);
  }
  return names;
}

}  // namespace

// Works in a fixed order: confirm, read the configuration, send the sequence, pause, read back.
// Nothing is sent until the options are checked and the device has returned its configuration.
int RunFactoryReset(CtlContext& context, const QStringList& arguments) {
  QCommandLineParser parser;
  parser.addOption(SerialOption());
  const QCommandLineOption yes(QStringLiteral("yes"),
                               QStringLiteral("Confirm that every setting is to be reset."));
  parser.addOption(yes);
  if (const auto done = ParseCommand(
          parser, QStringLiteral("factory-reset [--serial S] --yes"),
          QStringLiteral("Returns every setting of the device to its factory default (both "
                         "outputs 10 MHz and on, FLL, 1PPS, NMEA and low power off, GPS, SBAS, "
                         "Galileo and GLONASS, stationary) with the window's commands, then "
                         "reads the settings back. From 1PPS or NMEA mode the outputs keep their "
                         "frequencies, as the window's reset leaves them."),
          arguments, context)) {
    return *done;
  }
  if (!NoPositionalArguments(parser, context, "factory-reset")) return kExitUsage;
  // Checked before the device is opened, so a forgotten --yes does not touch it.
  if (!parser.isSet(yes)) {
    context.err << "qtx-gpsdoctl factory-reset: resets every setting; give --yes to do it\n";
    return kExitUsage;
  }
  auto opened = OpenChosenDevice(context, SerialArgument(parser), "factory-reset");
  // An int in the result is the exit code of a failed choice or opening. The reference taken next
  // points into opened, which must therefore outlive every use of device.
  if (const int* code = std::get_if<int>(&opened)) return *code;
  DeviceSession& device = *std::get<std::unique_ptr<DeviceSession>>(opened);

  // The sequence is built from the present settings, so without them there is nothing sound to
  // send.
  const std::optional<DeviceConfig> before = device.ReadConfig();
  if (!before) {
    context.err << "qtx-gpsdoctl factory-reset: the device did not return its configuration"
                << PrintableText(device.FailureReason()) << "; nothing was sent\n";
    return kExitDeviceError;
  }
  // The window's reset, command by command; its reloads would switch the receiver's messages on,
  // which this program leaves alone.
  const FactoryReset reset =
      FactoryResetSequence(device.FeatureReportLength(), device.Firmware().major,
                           device.Firmware().minor, device.SingleOutput(), *before);
  const std::vector<FactoryResetStep>& steps = reset.steps;
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const FactoryResetStep& step = steps[i];
    // A signal stops the sequence between settings, never between the two stages of one.
    const bool betweenSettings = i == 0 || steps[i - 1].endsSetting;
    if (betweenSettings && context.interrupted()) {
      // Steps before i have been sent and those from i on have not, so i splits the list into done
      // and not done.
      return ReportInterruption(context, StepNames(steps), i, "factory-reset");
    }
    // Stops at the first refused command without a read-back; the settings changed by earlier
    // commands stay changed.
    if (!device.Send(step.report)) {
      context.err << "qtx-gpsdoctl factory-reset: the device did not take a command"
                  << PrintableText(device.FailureReason()) << "\n";
      return kExitDeviceError;
    }
    if (step.pauseAfter) context.sleeper.Sleep(kFactoryCommandPauseMs);
  }
  // Waits once more after the last command, whatever its pauseAfter says, so the read-back does
  // not follow directly on it.
  context.sleeper.Sleep(kFactoryCommandPauseMs);

  // The configuration is left at its defaults, so the values from before the reset play no part in
  // the plan.
  const DeviceFacts facts{device.FeatureReportLength(), device.SingleOutput(),
                          device.Firmware().major, device.Firmware().minor, DeviceConfig{}};
  const auto expected = PlanSettings(FactorySettings(device, reset), facts);
  if (const auto* plan = std::get_if<std::vector<PlannedSetting>>(&expected)) {
    // The expected settings go through the same planning as ones typed by the user, and the exit
    // code is the outcome of the comparison.
    return VerifySettings(context, device, *plan, "factory-reset");
  }
  return kExitOk;
}

}  // namespace qtx::ctl
