// What apply and diff share: the profile FILE, the devices of --serial S or --all, each opened,
// read and given the profile's plan before anything is sent to any of them.
#pragma once

#include <QStringList>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "config/config_report.h"
#include "ctl/ctl_context.h"
#include "ctl/device_session.h"
#include "ctl/setting_plan.h"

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

// Parses the command's arguments, reads the profile and plans it for every device; the exit
// code after the reason went to stderr when any of that fails (nothing was sent then).
std::variant<std::vector<ProfileTarget>, int> PlanProfile(CtlContext& context,
                                                          const QStringList& arguments,
                                                          const ProfileCommand& command);

// The settings of plan whose value config does not hold: the last of each key, in plan order.
std::vector<const PlannedSetting*> DifferingSettings(const std::vector<PlannedSetting>& plan,
                                                     const DeviceConfig& config);

// The exit status of several devices: a failure before a mismatch, the first failure first.
int CombinedExit(int sofar, int next);

}  // namespace qtx::ctl
