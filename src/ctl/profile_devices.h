// What apply and diff share: the profile FILE, the devices of --serial S or --all, each opened,
// read and given the profile's plan before anything is sent to any of them.
#pragma once

#include <QStringList>
#include <functional>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "ctl_context.h"
#include "device_session.h"
#include "setting_plan.h"
#include "config/config_report.h"

namespace qtx::ctl {

struct ProfileTarget {
  std::unique_ptr<DeviceSession> device;
  DeviceConfig config;  // as read before anything was sent
  std::vector<PlannedSetting> plan;
};

struct ProfileCommand {
  const char* name;         // "apply"
  const char* description;  // for --help
};

// What the command does with one planned device: its exit status. several: --all found more
// than one.
using ProfileAction = std::function<int(ProfileTarget& target, bool several)>;

// Parses the command's arguments, reads the profile and plans it for every device, then runs
// action on each. When any of the planning fails, the exit code after the reason went to
// stderr, and nothing was sent; otherwise the devices' statuses combined.
int RunProfileCommand(CtlContext& context, const QStringList& arguments,
                      const ProfileCommand& command, const ProfileAction& action);

// The settings of plan whose value config does not hold: the last of each key, in plan order.
std::vector<const PlannedSetting*> DifferingSettings(const std::vector<PlannedSetting>& plan,
                                                     const DeviceConfig& config);


}  // namespace qtx::ctl
