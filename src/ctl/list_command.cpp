// qtx-gpsdoctl list: every attached device of the family.
#include <QCommandLineParser>

#include "cli_parser.h"
#include "commands.h"
#include "device_choice.h"
#include "exit_codes.h"
#include "family_listing.h"
#include "json_output.h"
#include "config/firmware_version.h"
#include "device/open_failure_text.h"

namespace qtx::ctl {

namespace {

// Lists the devices found as a JSON array or as a tab-separated table. RunList parses the
// arguments, fetches the devices once and passes each to the small helpers here, which turn its
// fields into text or JSON. The rows go to stdout; in the table form the reasons for devices that
// did not open go to stderr, so they don't mix with the rows.
std::optional<std::string> FirmwareText(const ListedDevice& device) {
  if (!device.releaseNumber) return std::nullopt;
  return FirmwareVersionFromRelease(*device.releaseNumber).text;
}

// Shared by the access column and by RunList's test for the hint shown once, so the two cannot
// drift apart.
constexpr char kNoAccess[] = "no-access";

// The access column: ok, no-access (permission, or nothing known), or error (the system's
// reason goes to stderr).
std::string AccessText(const ListedDevice& device) {
  if (device.accessible) return "ok";
  const OpenFailure failure{device.path, 0, device.productId, device.openError};
  // An openError of 0 on a device that did not open means the cause is unknown, and it is shown as
  // no-access rather than error.
  return device.openError == 0 || IsPermissionFailure(failure) ? kNoAccess : "error";
}

QJsonObject DeviceJson(const ListedDevice& device) {
  QJsonObject object;
  object[QStringLiteral("serial")] = JsonText(device.serial);
  object[QStringLiteral("model")] = JsonText(ModelName(device.productId));
  object[QStringLiteral("single_output")] = IsSingleOutputModel(device.productId);
  const std::optional<std::string> firmware = FirmwareText(device);
  // The key stays with a null value when the release number is unknown, so every object has it.
  object[QStringLiteral("firmware")] = firmware ? JsonText(*firmware) : QJsonValue();
  object[QStringLiteral("path")] = JsonText(device.path);
  object[QStringLiteral("accessible")] = device.accessible;
  if (!device.accessible) object[QStringLiteral("hint")] = JsonText(OpenFailureReason(device));
  return object;
}

}  // namespace

int RunList(CtlContext& context, const QStringList& arguments) {
  QCommandLineParser parser;
  const QCommandLineOption json = JsonOption();
  parser.addOption(json);
  if (const auto done = ParseCommand(
          parser, QStringLiteral("list [--json]"),
          QStringLiteral("Lists every attached device of the family: serial number, model, "
                         "firmware, device path and whether you may open it."),
          arguments, context)) {
    return *done;
  }
  if (!parser.positionalArguments().isEmpty()) {
    context.err << "qtx-gpsdoctl list: unexpected argument "
                << PrintableText(Utf8(parser.positionalArguments().front())) << "\n";
    return kExitUsage;
  }

  const std::vector<ListedDevice> devices =
      ListFamilyDevices(context.hid, context.unopenedIdentity);
  if (parser.isSet(json)) {
    QJsonArray array;
    for (const ListedDevice& device : devices) array.append(DeviceJson(device));
    // With no devices this still prints an empty array, while the table form prints nothing, not
    // even its header.
    PrintJsonLine(context.out, array);
    return kExitOk;
  }
  bool hinted = false;
  if (!devices.empty()) context.out << "SERIAL\tMODEL\tFIRMWARE\tPATH\tACCESS\n";
  for (const ListedDevice& device : devices) {
    context.out << PrintableText(device.serial) << '\t' << ModelName(device.productId) << '\t'
                << FirmwareText(device).value_or("-") << '\t' << PrintableText(device.path) << '\t'
                << AccessText(device) << "\n";
    if (device.accessible) continue;
    // The access hint once; any other reason for each device it stops.
    if (AccessText(device) == kNoAccess) {
      // Two no-access devices and one with another error give two lines on stderr: the hint for
      // the first, nothing for the second, and the third one's own reason.
      if (hinted) continue;
      hinted = true;
    }
    context.err << "qtx-gpsdoctl: " << PrintableText(OpenFailureReason(device)) << "\n";
  }
  // Devices that cannot be opened, or none at all, still count as a successful listing.
  return kExitOk;
}

}  // namespace qtx::ctl
