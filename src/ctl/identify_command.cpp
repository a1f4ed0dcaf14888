// qtx-gpsdoctl identify: the device blinks its front lights, as after the diagnostics click.
#include <QCommandLineParser>

#include "cli_parser.h"
#include "commands.h"
#include "device_choice.h"
#include "device_opening.h"
#include "exit_codes.h"
#include "config/feature_report.h"

namespace qtx::ctl {

// Sends the chosen device one Identify feature report and turns the outcome into an exit code.
// Parsing, stray arguments and a failed open each end the command before anything is sent.
int RunIdentify(CtlContext& context, const QStringList& arguments) {
  QCommandLineParser parser;
  parser.addOption(SerialOption());
  if (const auto done = ParseCommand(parser, QStringLiteral("identify [--serial S]"),
                                     QStringLiteral("Makes the device blink its front lights."),
                                     arguments, context)) {
    return *done;
  }
  if (!NoPositionalArguments(parser, context, "identify")) return kExitUsage;
  auto opened = OpenChosenDevice(context, SerialArgument(parser), "identify");
  // The variant holds an exit code or the session. It owns the session, so the reference taken
  // next is valid until this function returns.
  if (const int* code = std::get_if<int>(&opened)) return *code;
  DeviceSession& device = *std::get<std::unique_ptr<DeviceSession>>(opened);
  const auto report = BuildCommand(device.FeatureReportLength(), CommandCode::Identify, {});
  // A report that could not be built is not sent and ends in the same device error as a failed
  // send.
  if (!report || !device.Send(*report)) {
    context.err << "qtx-gpsdoctl identify: the device did not take the command"
                << PrintableText(device.FailureReason()) << "\n";
    return kExitDeviceError;
  }
  return kExitOk;
}

}  // namespace qtx::ctl
