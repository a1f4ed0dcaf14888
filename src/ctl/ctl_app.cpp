// Global options, the choice of backend and the dispatch to a subcommand.
#include "ctl/ctl_app.h"

#include <QString>
#include <chrono>
#include <string>

#include "ctl/cli_parser.h"
#include "ctl/command_table.h"
#include "ctl/device_choice.h"
#include "ctl/exit_codes.h"
#include "ctl/hidraw_identity.h"
#include "ctl/simulated_family.h"
#include "device/hidapi_platform.h"
#include "device/sleeper.h"
#include "program_version.h"

namespace qtx::ctl {

namespace {

const QString kSimulateOption = QStringLiteral("--simulate");

void PrintProgramHelp(std::ostream& out) {
  out << "Usage: qtx-gpsdoctl [--simulate] COMMAND [options]\n"
         "Shows and changes the settings of QTX-7306/08/10 GPS clock sources and shows their\n"
         "receiver's status.\n\n"
         "Commands:\n";
  for (const CtlCommand& command : CtlCommands()) {
    std::string name = command.name;
    name.resize(16, ' ');
    out << "  " << name << command.summary << "\n";
  }
  out << "\nOptions:\n"
         "  --simulate      Run against the simulated devices (also QTX_SIMULATE=1).\n"
         "  -h, --help      Show this help; COMMAND --help shows the command's.\n"
         "  --version       Show the program's version.\n\n"
         "Exit status: 0 ok, 1 device or I/O error, 2 usage or invalid value, 3 read-back\n"
         "mismatch, 4 timeout, 5 host clock not synchronised (calibrate).\n";
}

int64_t SteadyNowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

bool SimulationRequested(const QStringList& arguments) {
  for (qsizetype i = 1; i < arguments.size(); ++i) {
    if (arguments[i] == QStringLiteral("--")) break;
    if (arguments[i] == kSimulateOption) return true;
  }
  return qEnvironmentVariable("QTX_SIMULATE") == QStringLiteral("1");
}

int RunCommandLine(const QStringList& arguments, CtlContext& context) {
  // Global options stand before the command's name.
  qsizetype index = 1;
  for (; index < arguments.size(); ++index) {
    const QString& argument = arguments[index];
    if (argument == kSimulateOption) continue;
    if (argument == QStringLiteral("-h") || argument == QStringLiteral("--help")) {
      PrintProgramHelp(context.out);
      return kExitOk;
    }
    if (argument == QStringLiteral("--version")) {
      context.out << "qtx-gpsdoctl " << kProgramVersionText << "\n";
      return kExitOk;
    }
    if (argument.startsWith(QLatin1Char('-'))) {
      context.err << "qtx-gpsdoctl: unknown option " << Utf8(argument)
                  << " (see qtx-gpsdoctl --help)\n";
      return kExitUsage;
    }
    break;
  }
  if (index >= arguments.size()) {
    PrintProgramHelp(context.err);
    return kExitUsage;
  }
  const std::string name = Utf8(arguments[index]);
  const CtlCommand* command = FindCommand(name);
  if (command == nullptr) {
    context.err << "qtx-gpsdoctl: unknown command " << PrintableText(name)
                << " (see qtx-gpsdoctl --help)\n";
    return kExitUsage;
  }
  QStringList commandArguments{QStringLiteral("qtx-gpsdoctl ") + arguments[index]};
  commandArguments += arguments.mid(index + 1);
  return command->run(context, commandArguments);
}

int RunCtl(const QStringList& arguments, std::ostream& out, std::ostream& err,
           std::function<bool()> interrupted) {
  ThreadSleeper sleeper;
  if (SimulationRequested(arguments)) {
    std::string error;
    const std::optional<SimulatedTiming> timing = SimulatedTimingFromEnvironment(error);
    if (!timing) {
      err << "qtx-gpsdoctl: " << error << "\n";
      return kExitUsage;
    }
    SimulatedFamily family(*timing);
    CtlContext context{family.Bus(), sleeper, SteadyNowMs, out, err, true};
    context.interrupted = std::move(interrupted);
    context.plugSimulatedDevices = [&family](bool plugged) { family.SetPlugged(plugged); };
    const int result = RunCommandLine(arguments, context);
    const QString record = qEnvironmentVariable("QTX_SIM_RECORD");
    if (!record.isEmpty() && !family.WriteReceivedReports(record.toStdString())) {
      err << "qtx-gpsdoctl: cannot write " << Utf8(record) << "\n";
    }
    return result;
  }
  HidapiPlatform hid;
  CtlContext context{hid, sleeper, SteadyNowMs, out, err, false};
  context.interrupted = std::move(interrupted);
  context.unopenedIdentity = ReadHidrawIdentity;
  return RunCommandLine(arguments, context);
}

}  // namespace qtx::ctl
