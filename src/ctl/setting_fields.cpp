// The fields of show.
#include "setting_fields.h"

#include <QJsonArray>

#include "device_session.h"
#include "json_output.h"
#include "setting_text.h"
#include "config/gnss_systems.h"

namespace qtx::ctl {

namespace {

SettingField Text(std::string key, const std::string& value) {
  return SettingField{std::move(key), value, JsonText(value)};
}

// The key stays in the list with a null JSON value, so a reader can tell an unreported setting
// from one that is off.
SettingField Unreported(std::string key) {
  return SettingField{std::move(key), std::nullopt, QJsonValue()};
}

// The text is on or off, but the JSON value is a real boolean.
SettingField Switch(std::string key, const std::optional<bool>& value) {
  if (!value) return Unreported(std::move(key));
  return SettingField{std::move(key), *value ? "on" : "off", *value};
}

SettingField Number(std::string key, int value) {
  return SettingField{std::move(key), std::to_string(value), value};
}

// A reported pair adds two fields, an unreported one a single field without its -exact companion,
// so the length of the list depends on the report.
void AddFrequency(std::vector<SettingField>& fields, const std::string& key,
                  const std::optional<FrequencyPair>& pair) {
  if (!pair) {
    fields.push_back(Unreported(key));
    return;
  }
  fields.push_back(Text(key, FrequencyText(*pair)));
  fields.push_back(Text(key + "-exact", ExactFrequencyText(*pair)));
}

}  // namespace

QString JsonKey(const std::string& key) {
  return QString::fromStdString(key).replace(QLatin1Char('-'), QLatin1Char('_'));
}

// These values come from the open session, not from the configuration report, so none of them is
// ever unreported.
std::vector<SettingField> IdentityFields(const DeviceSession& device) {
  return {
      Text("serial", device.Device().serial),
      Text("model", ModelName(device.Attributes().ProductID)),
      Text("manufacturer", device.Manufacturer()),
      Text("product", device.Product()),
      Text("firmware", device.Firmware().text),
      Text("path", device.Device().path),
      SettingField{"single-output", device.SingleOutput() ? "yes" : "no", device.SingleOutput()},
  };
}

// The order of the pushes is the order of the output, and PrintHeldSettings compares two of these
// lists by position, so it must not depend on the values.
std::vector<SettingField> ConfigFields(const DeviceConfig& config) {
  std::vector<SettingField> fields;
  fields.push_back(Number("report-format", config.formatByte));
  // A whole-hertz value wins over a pair and gets no out1-exact, since the integer is already
  // exact: 10000000 gives just out1=10000000.
  if (config.out1WholeHertz) {
    fields.push_back(Text("out1", std::to_string(*config.out1WholeHertz)));
  } else {
    AddFrequency(fields, "out1", config.out1Pair);
  }
  AddFrequency(fields, "out2", config.out2Pair);
  fields.push_back(Switch("outputs", config.outputsEnabled));
  fields.push_back(Switch("fll", config.fll));
  fields.push_back(Switch("pps", config.pps));
  fields.push_back(Switch("nmea", config.nmea));
  fields.push_back(Switch("out1-low-power", config.out1LowPower));
  fields.push_back(Switch("out2-low-power", config.out2LowPower));
  if (config.gnssMask) {
    QJsonArray systems;
    // A bit without an entry in kGnssSystems is left out of the array and shows only in the number
    // under gnss-mask. A mask of 0 gives an empty array, unlike the null of an unreported mask.
    for (const GnssSystemInfo& system : kGnssSystems) {
      if ((*config.gnssMask & system.bit) != 0) systems.append(QString::fromLatin1(system.key));
    }
    fields.push_back(SettingField{"gnss", GnssMaskText(*config.gnssMask), systems});
    fields.push_back(Number("gnss-mask", *config.gnssMask));
  } else {
    fields.push_back(Unreported("gnss"));
  }
  if (config.dynamicModel) {
    fields.push_back(Text("dynmodel", DynamicModelKey(*config.dynamicModel)));
    // The raw code stands beside the key text, so the reported number can be read whatever text
    // DynamicModelKey gives it.
    fields.push_back(Number("dynmodel-code", *config.dynamicModel));
  } else {
    fields.push_back(Unreported("dynmodel"));
  }
  // The unit is the device's own; the byte is shown as it comes.
  fields.push_back(config.antennaCurrent ? Number("antenna-current", *config.antennaCurrent)
                                         : Unreported("antenna-current"));
  return fields;
}

}  // namespace qtx::ctl
