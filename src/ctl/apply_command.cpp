// qtx-gpsdoctl apply FILE: gives the devices every setting of a profile, then reads them back.
#include "commands.h"
#include "profile_devices.h"
#include "send_and_verify.h"

namespace qtx::ctl {

int RunApply(CtlContext& context, const QStringList& arguments) {
  return RunProfileCommand(
      context, arguments,
      {"apply",
       "Gives the device (every attached device with --all) every setting of FILE, a profile "
       "as show --json prints it, in the order the device needs, then reads the settings back "
       "(exit 3 naming the keys that differ). model and single_output must match the device; "
       "the other identity members are ignored. Every device is checked first: nothing is sent "
       "when the profile does not suit one of them (exit 2)."},
      [&context](ProfileTarget& target, bool) {
        return SendAndVerify(context, *target.device, target.plan, "apply");
      });
}

}  // namespace qtx::ctl
