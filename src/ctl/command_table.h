// The subcommands of qtx-gpsdoctl: one table, one row per command.
#pragma once

#include <QStringList>
#include <span>
#include <string_view>

#include "ctl_context.h"

namespace qtx::ctl {

struct CtlCommand {
  const char* name;
  const char* summary;  // one line for the program's help
  // arguments: the program and command name first ("qtx-gpsdoctl list"), then the command's own.
  int (*run)(CtlContext& context, const QStringList& arguments);
};

std::span<const CtlCommand> CtlCommands();
const CtlCommand* FindCommand(std::string_view name);

}  // namespace qtx::ctl
