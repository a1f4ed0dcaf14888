// The program qtx-gpsdoctl: global options, the backend, and the dispatch to a subcommand.
#pragma once

#include <QStringList>
#include <functional>
#include <ostream>

#include "ctl_context.h"

namespace qtx::ctl {

// True when the simulated family is asked for: --simulate as an option anywhere before "--"
// (not as the value of an option, as in "--serial --simulate"), or QTX_SIMULATE=1 in the
// environment.
bool SimulationRequested(const QStringList& arguments);

// Dispatches arguments (program name first) to its subcommand, against context's platform. When
// the output could not be written the reason goes to stderr and the exit status is 1 (a reader
// that closed its pipe ends the command normally).
int RunCommandLine(const QStringList& arguments, CtlContext& context);

// The whole program: the hidapi backend, or the simulated family, and the dispatch.
// interruption gives the number of the signal that asked the program to stop, 0 while none did.
int RunCtl(const QStringList& arguments, std::ostream& out, std::ostream& err,
           std::function<int()> interruption);

}  // namespace qtx::ctl
