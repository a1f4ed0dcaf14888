// Planning a settings profile for the devices of a command.
#include "profile_devices.h"

#include <QCommandLineParser>
#include <QFile>
#include <map>

#include "cli_parser.h"
#include "device_choice.h"
#include "device_opening.h"
#include "exit_codes.h"
#include "family_listing.h"
#include "settings_profile.h"

namespace qtx::ctl {

namespace {

// The devices of the command, opened, read and planned; or the exit code.
std::variant<std::vector<ProfileTarget>, int> PlanProfile(CtlContext& context,
                                                          const QStringList& arguments,
                                                          const ProfileCommand& command) {
  const std::string name = command.name;
  const std::string prefix = "qtx-gpsdoctl " + name + ": ";
  QCommandLineParser parser;
  parser.addOption(SerialOption());
  const QCommandLineOption all(QStringLiteral("all"),
                               QStringLiteral("Every attached device of the family."));
  parser.addOption(all);
  parser.addPositionalArgument(QStringLiteral("FILE"),
                               QStringLiteral("A profile, as show --json prints it."));
  // A value here means the command is already finished, as after --help or a usage error, and the
  // variant carries that exit code out through RunProfileCommand.
  if (const auto done =
          ParseCommand(parser, QString::fromStdString(name + " FILE [--serial S | --all]"),
                       QString::fromLatin1(command.description), arguments, context)) {
    return *done;
  }
  const QStringList files = parser.positionalArguments();
  if (files.size() != 1) {
    context.err << prefix << "give one profile FILE (see qtx-gpsdoctl " << name << " --help)\n";
    return kExitUsage;
  }
  // The parser accepts both options together, and the branch on --all below comes first, so
  // without this check a given serial number would be ignored and every attached device planned.
  if (parser.isSet(all) && parser.isSet(QStringLiteral("serial"))) {
    context.err << prefix << "--serial and --all exclude each other\n";
    return kExitUsage;
  }
  QFile file(files.front());
  if (!file.open(QIODevice::ReadOnly)) {
    context.err << prefix << "cannot read " << PrintableText(Utf8(files.front())) << ": "
                << Utf8(file.errorString()) << "\n";
    return kExitUsage;
  }
  // The whole profile is parsed before any device is opened, so a malformed file ends the command
  // without touching the hardware.
  const auto parsed = ParseSettingsProfile(file.readAll());
  if (const auto* error = std::get_if<std::string>(&parsed)) {
    context.err << prefix << PrintableText(Utf8(files.front())) << ": "
                << PrintableText(*error) << "; nothing was sent\n";
    return kExitUsage;
  }
  const SettingsProfile& profile = std::get<SettingsProfile>(parsed);

  std::vector<std::optional<std::string>> serials;
  if (parser.isSet(all)) {
    for (const ListedDevice& device : ListFamilyDevices(context.hid, context.unopenedIdentity))
      serials.emplace_back(device.serial);
    // Only --all can leave the list empty. Without this check the loop below would run zero times
    // and the command would end with kExitOk, having done nothing.
    if (serials.empty()) {
      context.err << prefix << "no device of the family is attached\n";
      return kExitDeviceError;
    }
  } else {
    serials.push_back(SerialArgument(parser));
  }

  // The sessions collected here stay open until the actions have run. An early return from the
  // loop destroys the targets gathered so far, and their sessions with them.
  std::vector<ProfileTarget> targets;
  for (const std::optional<std::string>& serial : serials) {
    auto opened = OpenChosenDevice(context, serial, name);
    if (const int* code = std::get_if<int>(&opened)) return *code;
    ProfileTarget target;
    target.device = std::move(std::get<std::unique_ptr<DeviceSession>>(opened));
    // This refers to the session itself, which the unique_ptr keeps in place, so moving the target
    // into the vector does not disturb it.
    DeviceSession& device = *target.device;
    const std::string who = PrintableText(device.Device().serial) + ": ";
    const std::string model = ModelName(device.Attributes().ProductID);
    // Checked before the configuration is read: a profile for another model is the caller's
    // mistake and ends with kExitUsage, while a failed read ends with kExitDeviceError.
    if (const auto mismatch = ProfileMismatch(profile, model, device.SingleOutput())) {
      context.err << prefix << who << PrintableText(*mismatch) << "; nothing was sent\n";
      return kExitUsage;
    }
    const std::optional<DeviceConfig> config = device.ReadConfig();
    if (!config || config->format == ConfigReportFormat::Unknown) {
      context.err << prefix << who
                  << "the device did not return a configuration report this program knows"
                  << PrintableText(device.FailureReason()) << "; nothing was sent\n";
      return kExitDeviceError;
    }
    target.config = *config;
    // The plan depends on the report length, the outputs, the firmware and the current
    // configuration, so one profile is planned anew for each device.
    const DeviceFacts facts{device.FeatureReportLength(), device.SingleOutput(),
                            device.Firmware().major, device.Firmware().minor, *config};
    auto plan = PlanSettings(profile.assignments, facts);
    if (const PlanError* error = std::get_if<PlanError>(&plan)) {
      context.err << prefix << who << PrintableText(error->key) << ": "
                  << PrintableText(error->reason) << "; nothing was sent\n";
      return kExitUsage;
    }
    target.plan = std::move(std::get<std::vector<PlannedSetting>>(plan));
    targets.push_back(std::move(target));
  }
  // The targets own their sessions and cannot be copied; returning the local by name moves them
  // into the variant.
  return targets;
}

// The exit status of several devices: a failure before a mismatch, the first failure first.
int CombinedExit(int sofar, int next) {
  // A device error (1) is a smaller number than a mismatch (3), so the larger status alone would
  // hide it. With 3 so far and 1 next the result is 1; with 0 and 3 neither is a failure and the
  // maximum gives 3.
  const auto failure = [](int code) { return code == kExitDeviceError || code == kExitUsage; };
  if (failure(sofar)) return sofar;
  if (failure(next)) return next;
  return std::max(sofar, next);
}

}  // namespace

int RunProfileCommand(CtlContext& context, const QStringList& arguments,
                      const ProfileCommand& command, const ProfileAction& action) {
  auto planned = PlanProfile(context, arguments, command);
  if (const int* code = std::get_if<int>(&planned)) return *code;
  auto& targets = std::get<std::vector<ProfileTarget>>(planned);
  int result = kExitOk;
  for (ProfileTarget& target : targets) {
    // There is no early exit: a device whose action fails does not keep the remaining ones from
    // their turn, and its status survives in result.
    result = CombinedExit(result, action(target, targets.size() > 1));
  }
  return result;
}

std::vector<const PlannedSetting*> DifferingSettings(const std::vector<PlannedSetting>& plan,
                                                     const DeviceConfig& config) {
  // A key planned twice (a mode off first, on later) is compared for its last value.
  std::map<std::string, std::size_t> last;
  // Later entries overwrite earlier ones. For the keys a, b, a this leaves a at 2 and b at 1, so
  // entry 0 is passed over below.
  for (std::size_t i = 0; i < plan.size(); ++i) last[plan[i].key] = i;
  // The pointers lead into plan, so the caller must keep that vector alive and unchanged while
  // using the result.
  std::vector<const PlannedSetting*> differing;
  for (std::size_t i = 0; i < plan.size(); ++i) {
    const PlannedSetting& setting = plan[i];
    if (last[setting.key] != i || !setting.readBack) continue;
    // An empty answer means the configuration does not carry the setting. It counts as equal, so
    // such a setting is never listed as differing.
    if (!setting.readBack(config).value_or(true)) differing.push_back(&setting);
  }
  return differing;
}


}  // namespace qtx::ctl
