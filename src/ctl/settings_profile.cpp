// Reading settings profiles.
#include "settings_profile.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <array>
#include <map>


namespace qtx::ctl {

namespace {

// Turns a JSON object into KEY=VALUE assignments in a fixed order that the planner can accept.
// Members gives each known name a kind, and the kind decides which JSON type is expected and how
// the value becomes text. The values are first gathered by key and then read out by kOrder, so the
// order of the members in the text has no effect. ProfileMismatch is a separate step, since
// parsing knows nothing of the device.
enum class Member { Ignored, Model, SingleOutput, Frequency, Switch, Gnss, DynamicModel };

// A name missing here makes the whole profile fail, so a new member of the printed object needs an
// entry even when it is to be ignored.
const std::map<QString, Member>& Members() {
  static const std::map<QString, Member> members = {
      {QStringLiteral("serial"), Member::Ignored},
      {QStringLiteral("manufacturer"), Member::Ignored},
      {QStringLiteral("product"), Member::Ignored},
      {QStringLiteral("firmware"), Member::Ignored},
      {QStringLiteral("path"), Member::Ignored},
      {QStringLiteral("report_format"), Member::Ignored},
      {QStringLiteral("out1_exact"), Member::Ignored},
      {QStringLiteral("out2_exact"), Member::Ignored},
      {QStringLiteral("gnss_mask"), Member::Ignored},
      {QStringLiteral("dynmodel_code"), Member::Ignored},
      {QStringLiteral("antenna_current"), Member::Ignored},
      {QStringLiteral("model"), Member::Model},
      {QStringLiteral("single_output"), Member::SingleOutput},
      {QStringLiteral("out1"), Member::Frequency},
      {QStringLiteral("out2"), Member::Frequency},
      {QStringLiteral("outputs"), Member::Switch},
      {QStringLiteral("fll"), Member::Switch},
      {QStringLiteral("pps"), Member::Switch},
      {QStringLiteral("nmea"), Member::Switch},
      {QStringLiteral("out1_low_power"), Member::Switch},
      {QStringLiteral("out2_low_power"), Member::Switch},
      {QStringLiteral("gnss"), Member::Gnss},
      {QStringLiteral("dynmodel"), Member::DynamicModel},
  };
  return members;
}

// The order the device needs, by set's key; the modes come twice: off first, on later.
constexpr std::array kOrder = {"pps-off", "nmea-off", "out1",  "out2",  "outputs",
                               "fll",     "out1-low-power", "out2-low-power", "pps-on",
                               "nmea-on", "gnss",    "dynmodel"};

// Members that only echo OUT1 on the single-output model.
bool EchoesOut1(const QString& member) {
  // Expects the JSON spelling with underscores, not set's keys with hyphens.
  return member == QStringLiteral("out2") || member == QStringLiteral("out2_low_power") ||
         member == QStringLiteral("pps") || member == QStringLiteral("nmea");
}

std::string Key(const QString& member) {
  // Works on a copy because replace changes the string in place: out1_low_power becomes
  // out1-low-power.
  return QString(member).replace(QLatin1Char('_'), QLatin1Char('-')).toStdString();
}

}  // namespace

std::variant<SettingsProfile, std::string> ParseSettingsProfile(const QByteArray& text) {
  QJsonParseError parseError{};
  const QJsonDocument document = QJsonDocument::fromJson(text, &parseError);
  // Valid JSON that is an array is refused here too.
  if (parseError.error != QJsonParseError::NoError || !document.isObject()) {
    return std::string("not a JSON object as show --json prints it");
  }
  const QJsonObject object = document.object();
  SettingsProfile profile;
  std::map<std::string, std::string> values;  // by the entries of kOrder
  for (auto it = object.begin(); it != object.end(); ++it) {
    const QString& name = it.key();
    const QJsonValue value = it.value();
    const auto member = Members().find(name);
    // Unknown names are errors, so a misspelt setting is reported instead of being left out
    // unnoticed.
    if (member == Members().end()) {
      return name.toStdString() + ": not a member of a settings profile";
    }
    const std::string key = Key(name);
    const auto wrong = [&name](const char* expected) {
      return name.toStdString() + ": " + expected;
    };
    // Null is dropped before the type checks, which would otherwise refuse it. Ignored members are
    // not checked for type at all.
    if (value.isNull() || member->second == Member::Ignored) continue;
    switch (member->second) {
      case Member::Ignored:
        break;
      case Member::Model:
        if (!value.isString()) return wrong("expected the model's name");
        profile.model = value.toString().toStdString();
        break;
      case Member::SingleOutput:
        if (!value.isBool()) return wrong("expected true or false");
        profile.singleOutput = value.toBool();
        break;
      case Member::Frequency: {
        // The exact text is found through its plain member: out1_exact counts only when out1 is
        // present and not null. It is preferred because the plain text is the shorter form shown
        // to the user.
        const QJsonValue exact = object.value(name + QStringLiteral("_exact"));
        const QJsonValue chosen = exact.isString() ? exact : value;
        if (!chosen.isString()) return wrong("expected the frequency in hertz as a string");
        values[key] = chosen.toString().toStdString();
        break;
      }
      case Member::Switch:
        if (!value.isBool()) return wrong("expected true or false");
        if (key == "pps" || key == "nmea") {
          // The modes are filed under two names so that kOrder can place off and on apart.
          values[key + (value.toBool() ? "-on" : "-off")] = value.toBool() ? "on" : "off";
          // For "pps": true this yields pps=off, then the frequencies and low power, then pps=on.
          // Without the first step, a device already in that mode would have its out1 assignment
          // refused.
          if (value.toBool()) values[key + "-off"] = "off";  // OUT1 takes its frequency first
        } else {
          values[key] = value.toBool() ? "on" : "off";
        }
        break;
      case Member::Gnss: {
        if (!value.isArray()) return wrong("expected a list of satellite systems");
        QStringList systems;
        for (const QJsonValue& system : value.toArray()) {
          if (!system.isString()) return wrong("expected a list of satellite systems");
          systems << system.toString();
        }
        // An empty list becomes "gnss=", which this parser accepts and the planner refuses.
        values[key] = systems.join(QLatin1Char(',')).toStdString();
        break;
      }
      case Member::DynamicModel:
        if (!value.isString()) return wrong("expected portable, stationary or airborne");
        values[key] = value.toString().toStdString();
        break;
    }
  }
  // Read after the loop, because single_output may come after the settings it affects. A profile
  // without it counts as one for two outputs.
  const bool single = profile.singleOutput.value_or(false);
  for (const char* entry : kOrder) {
    const auto it = values.find(entry);
    if (it == values.end()) continue;
    std::string key = entry;
    // Cuts the ending that only kOrder uses: both pps-off and pps-on become pps. Names such as
    // out1-low-power have neither ending and stay whole.
    if (key.ends_with("-on") || key.ends_with("-off")) key = key.substr(0, key.rfind('-'));
    // The key is turned back to underscores for the comparison. Sending these would make the
    // planner refuse the profile on the very model it came from.
    if (single && EchoesOut1(QString::fromStdString(key).replace(QLatin1Char('-'), QLatin1Char('_'))))
      continue;
    profile.assignments << QString::fromStdString(key + "=" + it->second);
  }
  return profile;
}

// Compares only what the profile states: an empty model or an absent single_output matches every
// device.
std::optional<std::string> ProfileMismatch(const SettingsProfile& profile,
                                           const std::string& model, bool singleOutput) {
  if (!profile.model.empty() && profile.model != model) {
    return "the profile is for a " + profile.model + ", this device is a " + model;
  }
  if (profile.singleOutput && *profile.singleOutput != singleOutput) {
    return std::string("the profile is for a ") + (*profile.singleOutput ? "single" : "two") +
           "-output model, this device has " + (singleOutput ? "one output" : "two");
  }
  return std::nullopt;
}

}  // namespace qtx::ctl
