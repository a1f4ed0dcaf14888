// qtx-gpsdoctl show: the device's identity and every setting of its configuration report.
#include <QCommandLineParser>
#include <QJsonArray>
#include <vector>

#include "config/gnss_systems.h"
#include "ctl/cli_parser.h"
#include "ctl/commands.h"
#include "ctl/device_choice.h"
#include "ctl/device_opening.h"
#include "ctl/exit_codes.h"
#include "ctl/json_output.h"
#include "ctl/setting_text.h"

namespace qtx::ctl {

namespace {

// One line of the text output and one member of the JSON object.
struct Field {
  std::string key;  // text key, as set names the setting
  QString jsonKey;
  std::optional<std::string> text;  // nothing: not reported
  // Null when the setting is not reported, so the JSON member is still there while the text line
  // is left out.
  QJsonValue json;
};

Field Text(std::string key, const char* jsonKey, const std::string& value) {
  return Field{std::move(key), QString::fromLatin1(jsonKey), value, JsonText(value)};
}

// A missing value and off stay distinct: the first has no text and a null in JSON, the second
// shows "off" and false.
Field Switch(std::string key, const char* jsonKey, const std::optional<bool>& value) {
  if (!value)
    return Field{std::move(key), QString::fromLatin1(jsonKey), std::nullopt, QJsonValue()};
  return Field{std::move(key), QString::fromLatin1(jsonKey), *value ? "on" : "off", *value};
}

// Adds two fields for a pair, the shown and the exact frequency, but a single empty one when there
// is no pair. For "out2" the JSON names are out2_hz and out2_exact_hz.
void AddFrequency(std::vector<Field>& fields, const std::string& key,
                  const std::optional<FrequencyPair>& pair) {
  const QString jsonKey = QString::fromStdString(key + "_hz");
  if (!pair) {
    fields.push_back(Field{key, jsonKey, std::nullopt, QJsonValue()});
    return;
  }
  const std::string shown = FrequencyText(*pair);
  const std::string exact = ExactFrequencyText(*pair);
  fields.push_back(Field{key, jsonKey, shown, JsonText(shown)});
  fields.push_back(
      Field{key + "-exact", QString::fromStdString(key + "_exact_hz"), exact, JsonText(exact)});
}

// The order of the calls is the order of the text lines. The JSON object goes by its member names
// instead, so each jsonKey must be different or a later field would replace an earlier one.
std::vector<Field> SettingFields(const DeviceConfig& config) {
  std::vector<Field> fields;
  fields.push_back(Field{"report-format", QStringLiteral("report_format"),
                         std::to_string(config.formatByte), config.formatByte});
  // A whole-hertz value is exact as it stands, so it gets no out1-exact field. Without one,
  // AddFrequency shows the pair or marks OUT1 as not reported.
  if (config.out1WholeHertz) {
    fields.push_back(Text("out1", "out1_hz", std::to_string(*config.out1WholeHertz)));
  } else {
    AddFrequency(fields, "out1", config.out1Pair);
  }
  AddFrequency(fields, "out2", config.out2Pair);
  fields.push_back(Switch("outputs", "outputs_enabled", config.outputsEnabled));
  fields.push_back(Switch("fll", "fll", config.fll));
  fields.push_back(Switch("pps", "pps", config.pps));
  fields.push_back(Switch("nmea", "nmea", config.nmea));
  fields.push_back(Switch("out1-low-power", "out1_low_power", config.out1LowPower));
  fields.push_back(Switch("out2-low-power", "out2_low_power", config.out2LowPower));
  // An empty selection is not the same as a missing one: a mask of 0 prints "gnss=" and an empty
  // JSON array, a missing mask gives no line and null.
  if (config.gnssMask) {
    QJsonArray systems;
    for (const GnssSystemInfo& system : kGnssSystems) {
      if ((*config.gnssMask & system.bit) != 0) systems.append(QString::fromLatin1(system.key));
    }
    fields.push_back(
        Field{"gnss", QStringLiteral("gnss"), GnssMaskText(*config.gnssMask), systems});
    // The number shows the whole byte, including bits that belong to no known system and are left
    // out of the names.
    fields.push_back(Field{"gnss-mask", QStringLiteral("gnss_mask"),
                           std::to_string(*config.gnssMask), *config.gnssMask});
  } else {
    fields.push_back(Field{"gnss", QStringLiteral("gnss"), std::nullopt, QJsonValue()});
  }
  if (config.dynamicModel) {
    fields.push_back(Text("dynmodel", "dynmodel", DynamicModelKey(*config.dynamicModel)));
    // Several codes share the name stationary, so the code itself is shown as well to tell them
    // apart.
    fields.push_back(Field{"dynmodel-code", QStringLiteral("dynmodel_code"),
                           std::to_string(*config.dynamicModel), *config.dynamicModel});
  } else {
    fields.push_back(Field{"dynmodel", QStringLiteral("dynmodel"), std::nullopt, QJsonValue()});
  }
  // The unit is the device's own; the byte is shown as it comes.
  fields.push_back(config.antennaCurrent
                       ? Field{"antenna-current", QStringLiteral("antenna_current_raw"),
                               std::to_string(*config.antennaCurrent), *config.antennaCurrent}
                       : Field{"antenna-current", QStringLiteral("antenna_current_raw"),
                               std::nullopt, QJsonValue()});
  return fields;
}

}  // namespace

// Collects everything into one list of fields first and prints it at the end, so the text and JSON
// forms are made from the same data. Once the device is open, a problem with the configuration
// changes the exit code but does not stop the output.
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
  if (const int* code = std::get_if<int>(&opened)) return *code;
  // The session still belongs to the variant, which has to stay alive as long as this reference is
  // used.
  DeviceSession& device = *std::get<std::unique_ptr<DeviceSession>>(opened);

  // May be empty. The identity fields below come from the session, not from this report, so they
  // are shown either way.
  const std::optional<DeviceConfig> config = device.ReadConfig();
  std::vector<Field> fields = {
      Text("serial", "serial", device.Device().serial),
      Text("model", "model", ModelName(device.Attributes().ProductID)),
      Text("manufacturer", "manufacturer", device.Manufacturer()),
      Text("product", "product", device.Product()),
      Text("firmware", "firmware", device.Firmware().text),
      Text("path", "path", device.Device().path),
  };
  fields.push_back(Field{"single-output", QStringLiteral("single_output"),
                         device.SingleOutput() ? "yes" : "no", device.SingleOutput()});
  int result = kExitOk;
  if (!config) {
    context.err << "qtx-gpsdoctl show: the device did not return its configuration report\n";
    result = kExitDeviceError;
  } else {
    // An unknown format is reported as an error, yet its fields are still added; among them is
    // report-format, which carries the format byte.
    if (config->format == ConfigReportFormat::Unknown) {
      context.err << "qtx-gpsdoctl show: the device's configuration report has the unknown "
                     "format "
                  << static_cast<int>(config->formatByte) << "\n";
      result = kExitDeviceError;
    }
    for (Field& field : SettingFields(*config)) fields.push_back(std::move(field));
  }

  if (parser.isSet(json)) {
    QJsonObject object;
    // Fields without a text are kept here, with null as their value, so a reader of the JSON can
    // tell that the setting was not reported.
    for (const Field& field : fields) object[field.jsonKey] = field.json;
    PrintJsonLine(context.out, object);
  } else {
    for (const Field& field : fields) {
      // The text passes through PrintableText because strings such as the product name come from
      // the device.
      if (field.text) context.out << field.key << '=' << PrintableText(*field.text) << "\n";
    }
  }
  // Can be kExitDeviceError even though output was printed, so a script should check the exit code
  // and not just whether lines arrived.
  return result;
}

}  // namespace qtx::ctl
