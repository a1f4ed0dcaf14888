// qtx-gpsdoctl diff FILE: the settings whose device value differs from a profile.
#include <map>

#include "ctl/commands.h"
#include "ctl/device_choice.h"
#include "ctl/exit_codes.h"
#include "ctl/profile_devices.h"

namespace qtx::ctl {

int RunDiff(CtlContext& context, const QStringList& arguments) {
  auto planned = PlanProfile(
      context, arguments,
      {"diff",
       "Prints each setting whose value on the device (every attached device with --all) "
       "differs from FILE, a profile as show --json prints it: KEY: device VALUE, profile "
       "VALUE. Sends nothing. Exit 0 when none differs, 3 when any does."});
  if (const int* code = std::get_if<int>(&planned)) return *code;
  const auto& targets = std::get<std::vector<ProfileTarget>>(planned);
  int result = kExitOk;
  for (const ProfileTarget& target : targets) {
    const std::string who =
        targets.size() > 1 ? PrintableText(target.device->Device().serial) + " " : "";
    // A key planned twice (a mode off first, on later) is compared for its last value.
    std::map<std::string, std::size_t> last;
    for (std::size_t i = 0; i < target.plan.size(); ++i) last[target.plan[i].key] = i;
    for (std::size_t i = 0; i < target.plan.size(); ++i) {
      const PlannedSetting& setting = target.plan[i];
      if (last[setting.key] != i || !setting.readBack) continue;
      const std::optional<bool> same = setting.readBack(target.config);
      if (same.value_or(true)) continue;
      context.out << who << setting.key << ": device " << setting.reported(target.config)
                  << ", profile " << PrintableText(setting.value) << "\n";
      result = kExitMismatch;
    }
  }
  return result;
}

}  // namespace qtx::ctl
