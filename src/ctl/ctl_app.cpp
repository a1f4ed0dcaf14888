// Global options, the choice of backend and the dispatch to a subcommand.
#include "ctl_app.h"

#include <QString>
#include <chrono>
#include <optional>
#include <string>

#include "cli_parser.h"
#include "command_table.h"
#include "device_choice.h"
#include "exit_codes.h"
#include "hidapi_platform.h"
#include "hidraw_identity.h"
#include "line_output.h"
#include "log_priority.h"
#include "program_version.h"
#include "replay_options.h"
#include "simulated_family.h"
#include "device/sleeper.h"

namespace qtx::ctl {

namespace {

// Turns a command line into one call of a subcommand. RunCtl reads the replay options, picks the
// simulated family or the hidapi platform, and builds the CtlContext that lends the command its
// devices, clock and streams. RunCommandLine then reads the global options in front of the
// command's name, finds its row in the command table and runs it. Under simulation the saved state
// is reset, if asked, before the family is built, and saved after the command returns. The context
// holds references, so the backend and the sleeper live in RunCtl until the command is done.
const QString kSimulateOption = QStringLiteral("--simulate");
const QString kSimulateResetOption = QStringLiteral("--simulate-reset");
// On Linux this link leads to the executable of the running process, however it was started, so
// starting a second process of it needs no search in PATH.
constexpr char kOwnProgram[] = "/proc/self/exe";

// The journal's priority of a line that says why the program stops (nothing off the journal).
std::string ErrorPriority() { return serve::LogPrefix(serve::LogPriority::kError); }

void PrintProgramHelp(std::ostream& out) {
  out << "Usage: qtx-gpsdoctl [--simulate [--replay FILE [--replay-speed N] [--replay-loop]]]\n"
         "                    COMMAND [options]\n"
         "Shows and changes the settings of QTX-7306/08/10 GPS clock sources and shows their\n"
         "receiver's status.\n\n"
         "Commands:\n";
  for (const CtlCommand& command : CtlCommands()) {
    std::string name = command.name;
    // Pads to a column of 16: "list" gets 12 spaces, "factory-reset" 3. resize would also cut a
    // name longer than 16.
    name.resize(16, ' ');
    out << "  " << name << command.summary << "\n";
  }
  out << "\nOptions:\n"
         "  --simulate      Run against the simulated devices (also QTX_SIMULATE=1); their\n"
         "                  settings last from run to run (see qtx-gpsdoctl simulate --help).\n"
         "  --simulate-reset  Start the simulated devices afresh, then run as --simulate.\n"
      << sim::ReplayOptionsHelp()
      << 
         "  -h, --help      Show this help; COMMAND --help shows the command's.\n"
         "  -v, --version   Show the program's version.\n\n"
         "Exit status: 0 ok, 1 device or I/O error, 2 usage or invalid value, 3 read-back\n"
         "mismatch, 4 timeout, 5 host clock not synchronised (calibrate), 128 + N stopped by\n"
         "signal N (SIGHUP, SIGINT, SIGTERM).\n";
}

int64_t SteadyNowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Whether option stands among the arguments before a "--", not as another option's value
// ("--serial --simulate" names a device whose serial is "--simulate").
bool OptionGiven(const QStringList& arguments, const QString& option) {
  // Starting at 1 passes over the program's name and keeps arguments[i - 1] valid.
  for (qsizetype i = 1; i < arguments.size(); ++i) {
    if (arguments[i] == QStringLiteral("--")) break;
    if (arguments[i] == option && !TakesValue(arguments[i - 1])) return true;
  }
  return false;
}

}  // namespace

bool SimulationRequested(const QStringList& arguments) {
  if (OptionGiven(arguments, kSimulateOption) || OptionGiven(arguments, kSimulateResetOption))
    return true;
  // Only the exact text "1" counts; unset, empty, "0" or "true" leave the hardware backend.
  return qEnvironmentVariable("QTX_SIMULATE") == QStringLiteral("1");
}

int RunCommandLine(const QStringList& arguments, CtlContext& context) {
  // Global options stand before the command's name.
  qsizetype index = 1;
  bool simulateGiven = false;
  for (; index < arguments.size(); ++index) {
    const QString& argument = arguments[index];
    if (argument == kSimulateOption) {
      if (simulateGiven) {
        context.err << ErrorPriority()
                    << "qtx-gpsdoctl: option --simulate given more than once; give it once\n";
        return kExitUsage;
      }
      simulateGiven = true;
      continue;
    }
    // RunCtl resets the state before it dispatches, so here the option is only passed over, even
    // when repeated.
    if (argument == kSimulateResetOption) continue;
    if (argument == QStringLiteral("-h") || argument == QStringLiteral("--help")) {
      PrintProgramHelp(context.out);
      return kExitOk;
    }
    if (argument == QStringLiteral("--version") || argument == QStringLiteral("-v")) {
      context.out << "qtx-gpsdoctl " << kProgramVersionText << "\n";
      return kExitOk;
    }
    if (argument.startsWith(QLatin1Char('-'))) {
      context.err << ErrorPriority() << "qtx-gpsdoctl: unknown option " << EscapedText(argument)
                  << " (see qtx-gpsdoctl --help)\n";
      return kExitUsage;
    }
    break;
  }
  if (index >= arguments.size()) {
    // Help that was not asked for goes to the error stream, so that a pipe reading the output gets
    // nothing.
    PrintProgramHelp(context.err);
    return kExitUsage;
  }
  const std::string name = Utf8(arguments[index]);
  const CtlCommand* command = FindCommand(name);
  if (command == nullptr) {
    context.err << ErrorPriority() << "qtx-gpsdoctl: unknown command " << PrintableText(name)
                << " (see qtx-gpsdoctl --help)\n";
    return kExitUsage;
  }
  // Element 0 joins program and command, since argument parsers expect a program name there:
  // "qtx-gpsdoctl --simulate show --json" has index 2 and gives {"qtx-gpsdoctl show", "--json"}.
  QStringList commandArguments{QStringLiteral("qtx-gpsdoctl ") + arguments[index]};
  commandArguments += arguments.mid(index + 1);
  const int result = command->run(context, commandArguments);
  // Buffered text can fail to be written as late as here, so the flush must come before the
  // stream's state is asked.
  context.out.flush();
  if (context.out.good() || OutputReaderGone(context.out)) return result;
  context.err << ErrorPriority() << "qtx-gpsdoctl " << name
              << ": cannot write the output: " << OutputFailureText(context.out) << "\n";
  // The command's own failure outranks the write error; only 0 becomes 1.
  return result == kExitOk ? kExitDeviceError : result;
}

int RunCtl(const QStringList& arguments, std::ostream& out, std::ostream& err,
           std::function<int()> interruption) {
  const auto interrupted = [interruption] { return interruption() != 0; };
  ThreadSleeper sleeper;
  QStringList rest = arguments;
  std::string usageError;
  // Comes before the dispatch, because RunCommandLine refuses a --replay in front of the command
  // as an unknown option.
  const std::optional<sim::ReplayRequest> replay = sim::TakeReplayOptions(rest, usageError);
  if (!usageError.empty()) {
    err << ErrorPriority() << "qtx-gpsdoctl: " << usageError << " (see qtx-gpsdoctl --help)\n";
    return kExitUsage;
  }
  if (replay && !SimulationRequested(rest)) {
    err << ErrorPriority()
        << "qtx-gpsdoctl: --replay plays a recording on the simulated device: add --simulate\n";
    return kExitUsage;
  }
  if (SimulationRequested(rest)) {
    std::string timingError;
    // Checked before the reset below, so that a bad timing setting ends the run with the saved
    // state untouched.
    const std::optional<SimulatedTiming> timing = SimulatedTimingFromEnvironment(timingError);
    if (!timing) {
      err << ErrorPriority() << "qtx-gpsdoctl: " << timingError << "\n";
      return kExitUsage;
    }
    const sim::SimulationStateFile file = sim::DefaultSimulationStateFile();
    std::string error;
    if (OptionGiven(rest, kSimulateResetOption) && !file.Reset(error)) {
      err << ErrorPriority()
          << "qtx-gpsdoctl: the simulation cannot start afresh: " << error << "\n";
      return kExitDeviceError;
    }
    // Built in place by one of the two branches below; it must outlive the context, which refers
    // to its platform.
    std::optional<SimulatedFamily> simulated;
    if (replay) {
      sim::ReceiverRecording recording;
      std::string reason;
      const sim::RecordingLoad load = sim::LoadReceiverRecording(replay->file, recording, reason);
      if (load != sim::RecordingLoad::kLoaded) {
        err << ErrorPriority() << "qtx-gpsdoctl: " << PrintableText(reason) << "\n";
        // A file that cannot be read is an I/O error (1); other load failures count as a wrong
        // argument (2).
        return load == sim::RecordingLoad::kUnreadable ? kExitDeviceError : kExitUsage;
      }
      simulated.emplace(file, std::move(recording), replay->pace, *timing);
    } else {
      simulated.emplace(file, *timing);
    }
    SimulatedFamily& family = *simulated;
    if (!family.Error().empty()) {
      err << ErrorPriority()
          << "qtx-gpsdoctl: the simulation's state cannot be used: " << family.Error()
          << " (--simulate-reset starts afresh)\n";
      return kExitDeviceError;
    }
    CtlContext context{family.Platform(), sleeper, SteadyNowMs, out, err, true};
    context.interrupted = interrupted;
    context.interruption = interruption;
    context.plugSimulatedDevices = [&family](bool plugged) { family.SetPlugged(plugged); };
    context.ownProgram = kOwnProgram;
    context.simulation = &family;
    context.shareSimulation = [&family, &err, said = false]() mutable {
      // Save runs first, so sharing is tried again at later calls even after the one warning; said
      // lives inside the lambda, hence mutable.
      if (family.Save() || said) return;
      err << serve::LogPrefix(serve::LogPriority::kWarning)
          << "qtx-gpsdoctl: the simulation's state is not shared: " << family.Error() << "\n";
      said = true;
    };
    int result = RunCommandLine(rest, context);
    // Runs whatever the command returned, since a failed command may have changed the devices too.
    // A failed save turns 0 into 1 and leaves other statuses as they are.
    if (!family.Save()) {
      err << ErrorPriority()
          << "qtx-gpsdoctl: the simulation's state was not kept: " << family.Error() << "\n";
      if (result == kExitOk) result = kExitDeviceError;
    }
    const QString record = qEnvironmentVariable("QTX_SIM_RECORD");
    if (!record.isEmpty() && !family.WriteReceivedReports(record.toStdString())) {
      err << ErrorPriority() << "qtx-gpsdoctl: cannot write " << Utf8(record) << "\n";
    }
    return result;
  }
  HidapiPlatform hid;
  // On hardware simulation stays nullptr, and plugSimulatedDevices and shareSimulation stay empty;
  // calling an empty std::function throws, so commands must test them first.
  CtlContext context{hid, sleeper, SteadyNowMs, out, err, false};
  context.interrupted = interrupted;
  context.interruption = interruption;
  context.unopenedIdentity = ReadHidrawIdentity;
  context.ownProgram = kOwnProgram;
  return RunCommandLine(rest, context);
}

}  // namespace qtx::ctl
