// The option handling every subcommand shares.
#include "cli_parser.h"

#include <cstdio>

#include "exit_codes.h"
#include "ntp_shm_segment.h"

namespace qtx::ctl {

// Provides the options, parsing and text handling that the subcommands share. A command adds its
// own options to a parser and passes it to ParseCommand, which adds the common ones, parses, and
// either finishes the command with an exit code or lets it go on to read its values. Messages that
// quote user input pass it through EscapedText, while Utf8 converts text for the output streams
// unchanged.
QCommandLineOption SerialOption() {
  return QCommandLineOption(QStringLiteral("serial"),
                            QStringLiteral("The device with serial number <serial>."),
                            QStringLiteral("serial"));
}

QCommandLineOption JsonOption() {
  return QCommandLineOption(QStringLiteral("json"), QStringLiteral("Print JSON."));
}

// The first element of arguments is the command's name: the parser skips it as it would a program
// name, and the error messages begin with it.
std::optional<int> ParseCommand(QCommandLineParser& parser, const QString& usage,
                                const QString& description, const QStringList& arguments,
                                CtlContext& context) {
  parser.setApplicationDescription(description);
  // With this mode "-serial X" means the same as "--serial X" instead of a row of one-letter
  // options.
  parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
  const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")},
                                QStringLiteral("Show this help."));
  parser.addOption(help);
  parser.addOption(QCommandLineOption(
      QStringLiteral("simulate"),
      QStringLiteral("Run against the simulated devices (also QTX_SIMULATE=1).")));
  parser.addOption(QCommandLineOption(
      QStringLiteral("simulate-reset"),
      QStringLiteral("Start the simulated devices afresh, then run as --simulate.")));
  // parse() reports failure to the caller, whereas process() would end the program itself. It
  // comes before the help check, so an unknown option beside --help is still an error.
  if (!parser.parse(arguments)) {
    // The parser's text quotes the argument as given: escaped, it cannot drive the terminal.
    context.err << Utf8(arguments.value(0)) << ": " << EscapedText(parser.errorText()) << "\n";
    return kExitUsage;
  }
  // The parser would take the last of two values silently; which one was meant is unknown.
  const QStringList given = parser.optionNames();
  for (qsizetype i = 0; i < given.size(); ++i) {
    // optionNames() lists repeats, so "--json --json" is caught at the first entry. Names are
    // compared as spelled, so -h together with --help passes.
    if (given.indexOf(given[i], i + 1) != -1) {
      const QString dashes = given[i].size() == 1 ? QStringLiteral("-") : QStringLiteral("--");
      context.err << Utf8(arguments.value(0)) << ": option " << EscapedText(dashes + given[i])
                  << " given more than once; give it once\n";
      return kExitUsage;
    }
  }
  if (parser.isSet(help)) {
    // The parser's own first line names the program only; the synopsis names the command too.
    QString text = parser.helpText();
    // Without a newline, indexOf gives -1 and the whole text is kept.
    text = text.mid(text.indexOf(QLatin1Char('\n')) + 1);
    context.out << "Usage: qtx-gpsdoctl " << Utf8(usage) << "\n" << Utf8(text);
    return kExitOk;
  }
  return std::nullopt;
}

bool TakesValue(const QString& word) {
  static const QStringList kValueOptions{QStringLiteral("serial"), QStringLiteral("pty"),
                                         QStringLiteral("metrics"), QStringLiteral("count"),
                                         QStringLiteral("enforce"), QStringLiteral("replay"),
                                         QStringLiteral("replay-speed")};
  if (!word.startsWith(QLatin1Char('-')) || word.contains(QLatin1Char('='))) return false;
  // Strips one or two dashes, so "-pty" and "--pty" both become "pty"; a lone "-" leaves an empty
  // name, which is not in the list.
  QString name = word.mid(1);
  if (name.startsWith(QLatin1Char('-'))) name = name.mid(1);
  return kValueOptions.contains(name);
}

std::string Utf8(const QString& text) { return text.toUtf8().toStdString(); }

std::string EscapedText(const QString& text) {
  QString out;
  for (const QChar c : text) {
    const char16_t u = c.unicode();
    // C0 and C1 controls and DEL: a terminal acts on them.
    if (u < 0x20 || u == 0x7F || (u >= 0x80 && u < 0xA0)) {
      // The escaped values are below 0xA0, so two hex digits suffice and the result takes five
      // bytes with its terminator.
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02x", static_cast<unsigned>(u));
      out += QLatin1String(escaped);
    } else if (u == u'\\') {
      // Doubling keeps the output unambiguous: a typed \x1b appears as \\x1b, while a real escape
      // character appears as \x1b.
      out += QStringLiteral("\\\\");
    } else {
      out += c;
    }
  }
  return Utf8(out);
}

std::optional<int> NtpShmUnitArgument(const QString& value, CtlContext& context, const char* command) {
  bool ok = false;
  const int unit = value.toInt(&ok);
  // ok must be tested as well as the range, because toInt returns 0 for text that is not a number
  // and 0 is a valid unit.
  if (ok && unit >= 0 && unit <= serve::kNtpShmMaxUnit) return unit;
  context.err << "qtx-gpsdoctl " << command << ": --ntp-shm needs a unit number from 0 to "
              << serve::kNtpShmMaxUnit << "\n";
  return std::nullopt;
}

}  // namespace qtx::ctl
