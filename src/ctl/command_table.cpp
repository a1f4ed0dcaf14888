// The table of subcommands; a new command is one row here and its own file.
#include "ctl/command_table.h"

#include <array>

#include "ctl/commands.h"

namespace qtx::ctl {

namespace {

constexpr std::array kCommands = {
    CtlCommand{"list", "List the attached devices of the family", &RunList},
    CtlCommand{"serve", "Serve the receivers to gpsd and metrics to Prometheus", &RunServe},
};

}  // namespace

std::span<const CtlCommand> CtlCommands() { return kCommands; }

const CtlCommand* FindCommand(std::string_view name) {
  for (const CtlCommand& command : kCommands) {
    if (name == command.name) return &command;
  }
  return nullptr;
}

}  // namespace qtx::ctl
