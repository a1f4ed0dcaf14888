// Listing, choosing and opening the device of a command.
#include "device_opening.h"

#include "cli_parser.h"
#include "device_choice.h"
#include "exit_codes.h"
#include "family_listing.h"
#include "device/sleeper.h"

namespace qtx::ctl {

namespace {
// Brings a command from its --serial option to an open DeviceSession. OpenChosenDevice lists,
// chooses, opens and checks the firmware once, and turns a failure into a message and an exit
// code. WaitForDevice serves a command whose device went away: it lists the devices again and
// again, with this pause between looks, until the same serial opens or the run is interrupted.
constexpr int kReplugPollMs = 200;  // how often a device that went away is looked for
}  // namespace

std::variant<std::unique_ptr<DeviceSession>, int> OpenChosenDevice(
    CtlContext& context, const std::optional<std::string>& serial, const std::string& command) {
  // The choice holds its own copy of the device, so the temporary list may go away.
  const auto choice =
      ChooseDevice(ListFamilyDevices(context.hid, context.unopenedIdentity), serial);
  if (const auto* error = std::get_if<ChoiceError>(&choice)) {
    context.err << "qtx-gpsdoctl " << command << ": " << error->message << "\n";
    return error->exitCode;
  }
  std::string reason;
  std::unique_ptr<DeviceSession> session =
      DeviceSession::Open(context.hid, context.sleeper, std::get<ListedDevice>(choice), reason);
  if (!session) {
    context.err << "qtx-gpsdoctl " << command << ": " << PrintableText(reason) << "\n";
    return kExitDeviceError;
  }
  // Returning here destroys the session, which closes the handle.
  if (const auto unsupported = session->UnsupportedFirmwareReason()) {
    context.err << "qtx-gpsdoctl " << command << ": " << *unsupported << "\n";
    return kExitDeviceError;
  }
  return session;
}

std::optional<std::string> SerialArgument(const QCommandLineParser& parser) {
  if (!parser.isSet(QStringLiteral("serial"))) return std::nullopt;
  return Utf8(parser.value(QStringLiteral("serial")));
}

bool NoPositionalArguments(const QCommandLineParser& parser, CtlContext& context,
                           const std::string& command) {
  if (parser.positionalArguments().isEmpty()) return true;
  context.err << "qtx-gpsdoctl " << command << ": unexpected argument "
              << PrintableText(Utf8(parser.positionalArguments().front())) << "\n";
  return false;
}

std::unique_ptr<DeviceSession> WaitForDevice(CtlContext& context, const std::string& serial,
                                              const std::string& command,
                                              const std::function<void()>& eachRound) {
  std::string toldReason;
  // Asked once per look, so an interruption may wait for the rest of a look and one pause.
  while (!context.interrupted()) {
    if (eachRound) eachRound();
    for (const ListedDevice& device : ListFamilyDevices(context.hid, context.unopenedIdentity)) {
      // Letter case counts here, unlike in ChooseDevice, so pass the serial as the device reports
      // it, not as the user typed it.
      if (device.serial != serial) continue;
      std::string reason;
      if (!device.accessible) {
        reason = OpenFailureReason(device);
      } else if (auto session = DeviceSession::Open(context.hid, context.sleeper, device, reason)) {
        return session;
      }
      // Compares with the last reason told: the same reason at five looks in a row prints one
      // line, and a different one prints another.
      if (reason != toldReason) {
        context.err << "qtx-gpsdoctl " << command << ": device " << PrintableText(serial)
                    << " is back but cannot be opened: " << PrintableText(reason)
                    << "; still waiting\n";
        toldReason = reason;
      }
    }
    context.sleeper.Sleep(kReplugPollMs);
  }
  return nullptr;
}

}  // namespace qtx::ctl
