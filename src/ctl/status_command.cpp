// qtx-gpsdoctl status: one navigation epoch of the receiver, waited for at most 5 s.
#include <QCommandLineParser>

#include "cli_parser.h"
#include "commands.h"
#include "device_opening.h"
#include "epoch_output.h"
#include "exit_codes.h"
#include "json_output.h"
#include "nav_stream.h"
#include "send_and_verify.h"

namespace qtx::ctl {

// Opens the chosen device, polls a NavStream until it yields an epoch, and prints that epoch as
// key-value text or as one JSON line. Every way out has its own exit code: usage, a failed
// opening, a lost device, a signal, a timeout or success. When polling ends without an epoch, the
// stream is flushed for a partial one before the command gives up.
int RunStatus(CtlContext& context, const QStringList& arguments) {
  QCommandLineParser parser;
  parser.addOption(SerialOption());
  const QCommandLineOption json = JsonOption();
  parser.addOption(json);
  if (const auto done = ParseCommand(
          parser, QStringLiteral("status [--serial S] [--json]"),
          QStringLiteral("Waits for one navigation epoch of the receiver (at most 5 s) and shows "
                         "antenna and signal state, fix, UTC, position, satellites used, average "
                         "C/N0 and clock drift. Switches the receiver's navigation messages on "
                         "for the time it needs them, unless another program has them on."),
          arguments, context)) {
    return *done;
  }
  if (!NoPositionalArguments(parser, context, "status")) return kExitUsage;
  auto opened = OpenChosenDevice(context, SerialArgument(parser), "status");
  // The variant holds either an exit code, which is passed on as it is, or the open session.
  if (const int* code = std::get_if<int>(&opened)) return *code;
  DeviceSession& device = *std::get<std::unique_ptr<DeviceSession>>(opened);

  // Declared after the session it refers to, so on every return the stream is destroyed first,
  // while the session still exists.
  NavStream stream(device, context.sleeper);
  if (!stream.Start(context.nowMs, kRateProbeMs)) {
    context.err << "qtx-gpsdoctl status: the device is gone\n";
    return kExitDeviceError;
  }
  // Taken after Start, so opening the device and starting the stream do not use up the wait.
  const int64_t deadline = context.nowMs() + kEpochWaitMs;
  std::vector<NavEpoch> epochs;
  while (epochs.empty() && context.nowMs() < deadline && !context.interrupted()) {
    // An interruption can also make Poll fail, so only a failure without one counts as a lost
    // device.
    if (!stream.Poll(epochs) && !context.interrupted()) {
      context.err << "qtx-gpsdoctl status: the device is gone\n";
      return kExitDeviceError;
    }
  }
  // An epoch whose other messages did not come in time is still an epoch.
  if (epochs.empty()) {
    if (auto epoch = stream.Flush()) epochs.push_back(std::move(*epoch));
  }
  // Tested only when there is no epoch: one that is already at hand is printed even if a signal
  // has come.
  if (epochs.empty() && context.interrupted()) {
    context.err << "qtx-gpsdoctl status: stopped by " << SignalName(context.interruption())
                << " before a navigation epoch came\n";
    return InterruptedExit(context.interruption());
  }
  if (epochs.empty()) {
    context.err << "qtx-gpsdoctl status: no navigation epoch within " << kEpochWaitMs / 1000
                << " s: the receiver sent no NAV-PVT\n";
    return kExitTimeout;
  }
  // One poll may deliver several epochs; only the first is shown.
  const NavEpoch& epoch = epochs.front();
  if (parser.isSet(json)) {
    QJsonObject object = EpochJson(epoch);
    object[QStringLiteral("serial")] = JsonText(device.Device().serial);
    PrintJsonLine(context.out, object);
  } else {
    context.out << EpochKeyValueText(epoch);
  }
  return kExitOk;
}

}  // namespace qtx::ctl
