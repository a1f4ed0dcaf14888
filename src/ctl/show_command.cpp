// qtx-gpsdoctl show: the device's identity and every setting of its configuration report.
#include <QCommandLineParser>
#include <vector>

#include "cli_parser.h"
#include "commands.h"
#include "device_choice.h"
#include "device_opening.h"
#include "exit_codes.h"
#include "json_output.h"
#include "setting_fields.h"

namespace qtx::ctl {

// Opens the chosen device, gathers its identity and configuration as one list of fields, and
// prints that list as text lines or as a single JSON object. Errors go to the error stream and
// into the exit code, while the fields that could be gathered are still printed, so a script has
// to check the code as well as the output.
int RunShow(CtlContext& context, const QStringList& arguments) {
  QCommandLineParser parser;
  parser.addOption(SerialOption());
  const QCommandLineOption json = JsonOption();
  parser.addOption(json);
  if (const auto done = ParseCommand(
          parser, QStringLiteral("show [--serial S] [--json]"),
          QStringLiteral("Shows the device's identity and every setting it reports. Frequencies "
                         "in hertz as the window shows them (and written out exactly); a setting "
                         "the firmware does not report is left out, or null in JSON."),
          arguments, context)) {
    return *done;
  }
  if (!NoPositionalArguments(parser, context, "show")) return kExitUsage;
  auto opened = OpenChosenDevice(context, SerialArgument(parser), "show");
  // The variant holds either an exit code or the open device, so the code has to be ruled out
  // before the device is taken.
  if (const int* code = std::get_if<int>(&opened)) return *code;
  DeviceSession& device = *std::get<std::unique_ptr<DeviceSession>>(opened);

  const std::optional<DeviceConfig> config = device.ReadConfig();
  std::vector<SettingField> fields = IdentityFields(device);
  int result = kExitOk;
  // Without a configuration the identity fields are still shown, but the run ends with a device
  // error.
  if (!config) {
    context.err << "qtx-gpsdoctl show: the device did not return its configuration report"
                << PrintableText(device.FailureReason()) << "\n";
    result = kExitDeviceError;
  } else {
    // An unknown format sets the error code and does not stop the output: its fields are added
    // below like those of a known format.
    if (config->format == ConfigReportFormat::Unknown) {
      context.err << "qtx-gpsdoctl show: the device's configuration report has the unknown "
                     "format "
                  << static_cast<int>(config->formatByte) << "\n";
      result = kExitDeviceError;
    }
    for (SettingField& field : ConfigFields(*config)) fields.push_back(std::move(field));
  }

  if (parser.isSet(json)) {
    QJsonObject object;
    // Every field goes in, also one without a value.
    for (const SettingField& field : fields) object[JsonKey(field.key)] = field.json;
    PrintJsonLine(context.out, object);
  } else {
    for (const SettingField& field : fields) {
      // A field without text is left out here.
      if (field.text) context.out << field.key << '=' << PrintableText(*field.text) << "\n";
    }
  }
  return result;
}

}  // namespace qtx::ctl
