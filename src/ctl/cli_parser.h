// The option handling every subcommand shares: --help, --simulate, --serial and --json.
#pragma once

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QStringList>
#include <optional>

#include "ctl_context.h"

namespace qtx::ctl {

QCommandLineOption SerialOption();
QCommandLineOption JsonOption();

// Sets up parser with description, --help and --simulate, and parses arguments. usage is the
// command's synopsis after the program name ("set [options] KEY=VALUE..."). Returns an exit
// code when the command is already done: 0 after printing its help on stdout, 2 after a parse
// error or an option given twice on stderr; nullopt when the command goes on.
std::optional<int> ParseCommand(QCommandLineParser& parser, const QString& usage,
                                const QString& description, const QStringList& arguments,
                                CtlContext& context);

// Whether word is an option whose value is the next word ("--serial", "-pty"; not "--serial=X"),
// for the options of every command.
bool TakesValue(const QString& word);

// --ntp-shm's value: an NTP shared-memory unit from 0 to 255; nullopt after saying why on err,
// as "qtx-gpsdoctl COMMAND: ...".
std::optional<int> NtpShmUnitArgument(const QString& value, CtlContext& context, const char* command);

// Text for the streams, which are std::ostream: UTF-8 bytes.
std::string Utf8(const QString& text);
// Text as given by the user, for a message: control characters as \xHH, a backslash doubled,
// so that nothing typed can move the cursor or change the terminal.
std::string EscapedText(const QString& text);

}  // namespace qtx::ctl
