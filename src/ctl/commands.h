// The entry point of each subcommand, as the command table names them.
#pragma once

#include <QStringList>

#include "ctl_context.h"

namespace qtx::ctl {

// Declares handlers that share one signature, so that the command table can hold them as plain
// function pointers. The int they return becomes the program's exit status, unless writing the
// output or keeping the simulation's state fails after a command that returned 0.
int RunList(CtlContext& context, const QStringList& arguments);
int RunShow(CtlContext& context, const QStringList& arguments);
int RunSet(CtlContext& context, const QStringList& arguments);
int RunApply(CtlContext& context, const QStringList& arguments);
int RunDiff(CtlContext& context, const QStringList& arguments);
int RunFactoryReset(CtlContext& context, const QStringList& arguments);
int RunIdentify(CtlContext& context, const QStringList& arguments);
int RunStatus(CtlContext& context, const QStringList& arguments);
int RunWatch(CtlContext& context, const QStringList& arguments);
int RunServe(CtlContext& context, const QStringList& arguments);
int RunSimulate(CtlContext& context, const QStringList& arguments);
int RunRecord(CtlContext& context, const QStringList& arguments);
int RunCalibrate(CtlContext& context, const QStringList& arguments);
int RunEvents(CtlContext& context, const QStringList& arguments);

}  // namespace qtx::ctl
