// qtx-gpsdoctl diff FILE: the settings whose device value differs from a profile.
#include "commands.h"
#include "device_choice.h"
#include "exit_codes.h"
#include "profile_devices.h"

namespace qtx::ctl {

// RunProfileCommand does the argument handling and fills in the target; the lambda gets the
// target's plan and the config read from the device, and what it returns is that target's result.
int RunDiff(CtlContext& context, const QStringList& arguments) {
  return RunProfileCommand(
      context, arguments,
      {"diff",
       "Prints each setting whose value on the device (every attached device with --all) "
       "differs from FILE, a profile as show --json prints it: KEY: device VALUE, profile "
       "VALUE. Sends nothing. Exit 0 when none differs, 3 when any does."},
      [&context](ProfileTarget& target, bool several) {
        // With several devices each line starts with the serial, so a line still tells its device
        // when taken alone.
        const std::string who = several ? PrintableText(target.device->Device().serial) + " " : "";
        int result = kExitOk;
        for (const PlannedSetting* setting : DifferingSettings(target.plan, target.config)) {
          context.out << who << setting->key << ": device " << setting->reported(target.config)
                      << ", profile " << PrintableText(setting->value) << "\n";
          // One difference is enough: nine equal settings and one differing still give 3.
          result = kExitMismatch;
        }
        return result;
      });
}

}  // namespace qtx::ctl
