// The table of subcommands; a new command is one row here and its own file.
#include "command_table.h"

#include <array>

#include "commands.h"

namespace qtx::ctl {

namespace {

// Maps the word typed after the program's name to the function that carries it out, with a line of
// help beside it. The program help walks the rows through CtlCommands and prints them in the order
// they stand here; the dispatch looks up one row through FindCommand and calls its function
// pointer. The rows are compile-time constants, so pointers and spans to them stay valid for the
// whole run.
constexpr std::array kCommands = {
    CtlCommand{"list", "List the attached devices of the family", &RunList},
    CtlCommand{"show", "Show the identity and every setting of a device", &RunShow},
    CtlCommand{"set", "Change settings: set KEY=VALUE...", &RunSet},
    CtlCommand{"apply", "Give devices every setting of a profile (show --json)", &RunApply},
    CtlCommand{"diff", "Print the settings that differ from a profile", &RunDiff},
    CtlCommand{"factory-reset", "Return every setting to its default (needs --yes)",
               &RunFactoryReset},
    CtlCommand{"identify", "Make the device blink its front lights", &RunIdentify},
    CtlCommand{"status", "Show one navigation epoch of the receiver", &RunStatus},
    CtlCommand{"watch", "Print one line per navigation epoch until interrupted", &RunWatch},
    CtlCommand{"record", "Write the receiver's bytes to a file as they arrive", &RunRecord},
    CtlCommand{"calibrate", "Measure how late the receiver's time arrives, for chrony and ntpd",
               &RunCalibrate},
    CtlCommand{"events", "Print the events serve logged: signal lost, antenna shorted, ...",
               &RunEvents},
    CtlCommand{"serve", "Serve the receivers to gpsd and metrics to Prometheus", &RunServe},
    CtlCommand{"simulate", "Plug the simulated devices in or out, give them faults", &RunSimulate},
};

}  // namespace

std::span<const CtlCommand> CtlCommands() { return kCommands; }

// Compares the whole name, letter case included: "stat" or "Status" gives nullptr, which the
// caller must test before using run.
const CtlCommand* FindCommand(std::string_view name) {
  for (const CtlCommand& command : kCommands) {
    if (name == command.name) return &command;
  }
  return nullptr;
}

}  // namespace qtx::ctl
