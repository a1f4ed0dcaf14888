// What show prints of a device: its identity and every setting of its configuration report, one
// field per key. The text output writes key=value; the JSON object holds the same keys, each
// '-' written '_' (out1-low-power is out1_low_power), so `show --json` is a settings profile.
#pragma once

#include <QJsonValue>
#include <QString>
#include <optional>
#include <string>
#include <vector>

#include "config/config_report.h"

namespace qtx::ctl {

class DeviceSession;

struct SettingField {
  std::string key;                  // as set names the setting
  std::optional<std::string> text;  // nothing: not reported
  QJsonValue json;
};

// The JSON member of a key: out1-low-power to out1_low_power.
QString JsonKey(const std::string& key);

std::vector<SettingField> IdentityFields(const DeviceSession& device);
// Frequencies as the window shows them and written out exactly (out1-exact); a setting the
// report does not carry is a field without text, null in JSON.
std::vector<SettingField> ConfigFields(const DeviceConfig& config);

}  // namespace qtx::ctl
