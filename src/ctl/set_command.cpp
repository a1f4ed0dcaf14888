// qtx-gpsdoctl set KEY=VALUE...: checks every value, sends the commands in the order given with
// the window's rules, and reads the configuration back.
#include <QCommandLineParser>
#include <ostream>
#include <set>

#include "cli_parser.h"
#include "commands.h"
#include "device_choice.h"
#include "device_opening.h"
#include "exit_codes.h"
#include "send_and_verify.h"
#include "setting_fields.h"
#include "setting_plan.h"
#include "setting_text.h"

namespace qtx::ctl {

namespace {

// The key list comes from SettingKeys(), while the accepted values and exit codes are literal text
// here, so a change to the parsing rules or the exit codes has to be repeated in this string.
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

// The key a field shows: out1 for out1-exact, gnss for gnss-mask.
std::string BaseKey(const std::string& key) {
  // At most one suffix is cut, and the strict size test keeps a key that is nothing but a suffix
  // from becoming empty. out1-low-power ends in none of the three and comes back whole.
  for (const char* suffix : {"-exact", "-mask", "-code"}) {
    const std::string ending(suffix);
    if (key.size() > ending.size() && key.ends_with(ending))
      return key.substr(0, key.size() - ending.size());
  }
  return key;
}

// The fields of the settings given, and of any other the plan changes, as the device will
// hold them.
void PrintHeldSettings(std::ostream& out, const DeviceConfig& before,
                       const std::vector<PlannedSetting>& plan) {
  // The plan is played on a copy in the order given, so where two settings touch the same field
  // the later one shows.
  DeviceConfig after = before;
  std::set<std::string> keys;
  for (const PlannedSetting& setting : plan) {
    // A setting without a hold function changes nothing here, but its key is still recorded, so
    // its present value is printed.
    if (setting.hold) setting.hold(after);
    keys.insert(setting.key);
  }
  const std::vector<SettingField> old = ConfigFields(before);
  const std::vector<SettingField> held = ConfigFields(after);
  for (std::size_t i = 0; i < held.size(); ++i) {
    // Fields are paired by position, not by key. The size test comes first because the held list
    // can be longer: a frequency that was unreported gains an -exact field.
    const bool changed = i >= old.size() || old[i].text != held[i].text;
    // A setting that was asked for is printed even when its value stays the same; BaseKey makes
    // out1 bring out1-exact along.
    if (held[i].text && (changed || keys.count(BaseKey(held[i].key)) != 0))
      out << held[i].key << '=' << PrintableText(*held[i].text) << "\n";
  }
}

}  // namespace

int RunSet(CtlContext& context, const QStringList& arguments) {
  QCommandLineParser parser;
  parser.addOption(SerialOption());
  const QCommandLineOption dryRun(
      QStringLiteral("dry-run"),
      QStringLiteral("Print what the device will hold, as show prints it, and send nothing."));
  parser.addOption(dryRun);
  parser.addPositionalArgument(QStringLiteral("KEY=VALUE"), QStringLiteral("Settings to change."),
                               QStringLiteral("KEY=VALUE..."));
  if (const auto done = ParseCommand(parser,
                                     QStringLiteral("set [--serial S] [--dry-run] KEY=VALUE..."),
                                     SetDescription(), arguments, context)) {
    return *done;
  }
  const QStringList assignments = parser.positionalArguments();
  // Tested before the device is opened, so a call without settings never touches it.
  if (assignments.isEmpty()) {
    context.err << "qtx-gpsdoctl set: no KEY=VALUE given (see qtx-gpsdoctl set --help)\n";
    return kExitUsage;
  }
  auto opened = OpenChosenDevice(context, SerialArgument(parser), "set");
  // The result holds either an exit code or the session. The reference below borrows from opened,
  // which must therefore live until the function returns.
  if (const int* code = std::get_if<int>(&opened)) return *code;
  DeviceSession& device = *std::get<std::unique_ptr<DeviceSession>>(opened);

  // Read for a dry run too: the plan is checked against this configuration, and the dry run's
  // output starts from it.
  const std::optional<DeviceConfig> before = device.ReadConfig();
  if (!before || before->format == ConfigReportFormat::Unknown) {
    context.err << "qtx-gpsdoctl set: the device did not return a configuration report this "
                   "program knows"
                << PrintableText(device.FailureReason()) << "; nothing was sent\n";
    return kExitDeviceError;
  }
  const DeviceFacts facts{device.FeatureReportLength(), device.SingleOutput(),
                          device.Firmware().major, device.Firmware().minor, *before};
  auto plan = PlanSettings(assignments, facts);
  // Planning covers every assignment before the first command goes out, so one bad value leaves
  // the device as it was.
  if (const PlanError* error = std::get_if<PlanError>(&plan)) {
    context.err << "qtx-gpsdoctl set: " << PrintableText(error->key) << ": "
                << PrintableText(error->reason) << "; nothing was sent\n";
    return kExitUsage;
  }
  const auto& settings = std::get<std::vector<PlannedSetting>>(plan);
  // Placed after planning, so a dry run rejects the same assignments with the same exit code as a
  // real one.
  if (parser.isSet(dryRun)) {
    PrintHeldSettings(context.out, *before, settings);
    return kExitOk;
  }
  return SendAndVerify(context, device, settings, "set");
}

}  // namespace qtx::ctl
