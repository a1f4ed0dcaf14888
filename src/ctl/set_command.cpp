// qtx-gpsdoctl set KEY=VALUE...: checks every value, sends the commands in the order given with
// the window's rules, and reads the configuration back.
#include <QCommandLineParser>

#include "ctl/cli_parser.h"
#include "ctl/commands.h"
#include "ctl/device_choice.h"
#include "ctl/device_opening.h"
#include "ctl/exit_codes.h"
#include "ctl/send_and_verify.h"
#include "ctl/setting_plan.h"
#include "ctl/setting_text.h"

namespace qtx::ctl {

namespace {

QString SetDescription() {
  QString keys;
  for (const std::string& key : SettingKeys()) {
    keys += (keys.isEmpty() ? "" : ", ") + QString::fromStdString(key);
  }
  return QStringLiteral("Changes settings of the device. Keys: ") + keys +
         QStringLiteral(
             ".\nout1, out2: hertz, digits with at most one point as the decimal separator, an "
             "exponent allowed (10000000.5, 1e7); no sign, blank or group separator (2,500 is "
             "refused).\n"
             "outputs, fll, pps, nmea, out1-low-power, out2-low-power: on or off.\n"
             "gnss: a comma list of gps, sbas, galileo, beidou, glonass.\n"
             "dynmodel: portable, stationary or airborne.\n"
             "Every value is checked first; nothing is sent when one is invalid or not supported "
             "(exit 2), nor when two keys contradict each other. The settings are sent in the "
             "order given and read back (exit 3 when the device reports other values). "
             "SIGHUP, SIGINT or SIGTERM stops after the setting in flight, naming what was "
             "sent (exit 128 + the signal's number).");
}

}  // namespace

int RunSet(CtlContext& context, const QStringList& arguments) {
  QCommandLineParser parser;
  parser.addOption(SerialOption());
  parser.addPositionalArgument(QStringLiteral("KEY=VALUE"), QStringLiteral("Settings to change."),
                               QStringLiteral("KEY=VALUE..."));
  if (const auto done = ParseCommand(parser, QStringLiteral("set [--serial S] KEY=VALUE..."),
                                     SetDescription(), arguments, context)) {
    return *done;
  }
  const QStringList assignments = parser.positionalArguments();
  if (assignments.isEmpty()) {
    context.err << "qtx-gpsdoctl set: no KEY=VALUE given (see qtx-gpsdoctl set --help)\n";
    return kExitUsage;
  }
  auto opened = OpenChosenDevice(context, SerialArgument(parser), "set");
  if (const int* code = std::get_if<int>(&opened)) return *code;
  DeviceSession& device = *std::get<std::unique_ptr<DeviceSession>>(opened);

  const std::optional<DeviceConfig> before = device.ReadConfig();
  if (!before || before->format == ConfigReportFormat::Unknown) {
    context.err << "qtx-gpsdoctl set: the device did not return a configuration report this "
                   "program knows; nothing was sent\n";
    return kExitDeviceError;
  }
  const DeviceFacts facts{device.FeatureReportLength(), device.SingleOutput(),
                          device.Firmware().major, device.Firmware().minor, *before};
  auto plan = PlanSettings(assignments, facts);
  if (const PlanError* error = std::get_if<PlanError>(&plan)) {
    context.err << "qtx-gpsdoctl set: " << PrintableText(error->key) << ": "
                << PrintableText(error->reason) << "; nothing was sent\n";
    return kExitUsage;
  }
  return SendAndVerify(context, device, std::get<std::vector<PlannedSetting>>(plan), "set");
}

}  // namespace qtx::ctl
