// What `set KEY=VALUE...` sends: every assignment checked against the device's model, firmware
// and modes before anything is sent, then the reports of each in the order given, and what the
// configuration report must show afterwards.
#pragma once

#include <QStringList>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "config/config_report.h"
#include "config/feature_report.h"

namespace qtx::ctl {

// What the plan needs to know of the device.
struct DeviceFacts {
  uint16_t featureReportLength = 0;
  bool singleOutput = false;
  int16_t firmwareMajor = 0;
  int16_t firmwareMinor = 0;
  DeviceConfig config;  // as read before the change
};

struct PlannedSetting {
  std::string key;
  std::string value;  // as given
  std::vector<Report> reports;
  // True when the configuration report read afterwards shows the value; nullopt when the
  // report does not carry the setting (format or firmware).
  std::function<std::optional<bool>(const DeviceConfig&)> readBack;
  // The setting's value as the device reports it, for the mismatch message.
  std::function<std::string(const DeviceConfig&)> reported;
  // Writes what the device will hold after this setting into a configuration, for a dry run.
  std::function<void(DeviceConfig&)> hold;
};

struct PlanError {
  std::string key;
  std::string reason;
};

std::variant<std::vector<PlannedSetting>, PlanError> PlanSettings(const QStringList& assignments,
                                                                  const DeviceFacts& device);

// The keys set accepts, for the help text and the shell completion.
const std::vector<std::string>& SettingKeys();

}  // namespace qtx::ctl
