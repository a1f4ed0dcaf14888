// The start every device command shares: list, choose by --serial, open, check the firmware.
#pragma once

#include <QCommandLineParser>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "ctl_context.h"
#include "device_session.h"

namespace qtx::ctl {

// The opened device, or the exit code after the reason went to stderr. command names the
// subcommand in the messages.
std::variant<std::unique_ptr<DeviceSession>, int> OpenChosenDevice(
    CtlContext& context, const std::optional<std::string>& serial, const std::string& command);

// Waits until the device with serial is attached again and opens it; nullptr when interrupted.
// A device that is back but cannot be opened says why, once for each new reason.
// eachRound runs before every look (the simulation's sharing, for one).
std::unique_ptr<DeviceSession> WaitForDevice(CtlContext& context, const std::string& serial,
                                              const std::string& command,
                                              const std::function<void()>& eachRound = {});

// The --serial value, if given.
std::optional<std::string> SerialArgument(const QCommandLineParser& parser);

// Every positional argument refused with a usage error; true when there was none.
bool NoPositionalArguments(const QCommandLineParser& parser, CtlContext& context,
                           const std::string& command);

}  // namespace qtx::ctl
