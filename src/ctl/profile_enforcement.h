// serve --enforce: a device whose configuration report differs from the profile is given the
// whole profile again, in the order the device needs.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "settings_profile.h"
#include "config/config_report.h"

namespace qtx {
class Sleeper;
}

namespace qtx::ctl {

class DeviceSession;

struct Enforcement {
  std::vector<std::string> changed;  // "fll: off -> on", one per setting that differed
  std::optional<std::string> refused;  // why the profile does not suit this device
  bool sendFailed = false;
};

// Compares config (just read from device) with profile and applies the profile when a setting
// differs; nothing is sent when none does or when the profile does not suit the device.
Enforcement EnforceProfile(DeviceSession& device, Sleeper& sleeper, const DeviceConfig& config,
                           const SettingsProfile& profile);

}  // namespace qtx::ctl
