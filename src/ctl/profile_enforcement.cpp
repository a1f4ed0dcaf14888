// Enforcing a settings profile on a served device.
#include "profile_enforcement.h"

#include "device_choice.h"
#include "device_session.h"
#include "family_listing.h"
#include "profile_devices.h"
#include "setting_plan.h"
#include "config/factory_defaults.h"
#include "device/sleeper.h"

namespace qtx::ctl {

Enforcement EnforceProfile(DeviceSession& device, Sleeper& sleeper, const DeviceConfig& config,
                           const SettingsProfile& profile) {
  Enforcement result;
  const std::string model = ModelName(device.Attributes().ProductID);
  if (auto mismatch = ProfileMismatch(profile, model, device.SingleOutput())) {
    result.refused = std::move(mismatch);
    return result;
  }
  const DeviceFacts facts{device.FeatureReportLength(), device.SingleOutput(),
                          device.Firmware().major, device.Firmware().minor, config};
  // The plan is made before the comparison, so a profile that cannot be planned is refused even if
  // the device already holds its values.
  const auto plan = PlanSettings(profile.assignments, facts);
  if (const PlanError* error = std::get_if<PlanError>(&plan)) {
    result.refused = error->key + ": " + error->reason;
    return result;
  }
  const auto& settings = std::get<std::vector<PlannedSetting>>(plan);
  for (const PlannedSetting* setting : DifferingSettings(settings, config)) {
    result.changed.push_back(setting->key + ": " + setting->reported(config) + " -> " +
                             PrintableText(setting->value));
  }
  // The differences only decide whether to send. Once there is one, the loop below sends the whole
  // plan, matching settings included, because a key may be planned twice and its first step would
  // be missing from the differing ones.
  if (result.changed.empty()) return result;
  for (const PlannedSetting& setting : settings) {
    for (const Report& report : setting.reports) {
      if (!device.Send(report)) {
        // changed is already filled at this point, so a caller must look at sendFailed before
        // taking the listed changes as made.
        result.sendFailed = true;
        return result;
      }
    }
    sleeper.Sleep(kFactoryCommandPauseMs);
  }
  return result;
}

}  // namespace qtx::ctl
