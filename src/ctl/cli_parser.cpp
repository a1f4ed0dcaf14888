// The option handling every subcommand shares.
#include "ctl/cli_parser.h"

#include "ctl/exit_codes.h"
#include "serve/ntp_shm_segment.h"

namespace qtx::ctl {

QCommandLineOption SerialOption() {
  return QCommandLineOption(QStringLiteral("serial"),
                            QStringLiteral("The device with serial number <serial>."),
                            QStringLiteral("serial"));
}

QCommandLineOption JsonOption() {
  return QCommandLineOption(QStringLiteral("json"), QStringLiteral("Print JSON."));
}

std::optional<int> ParseCommand(QCommandLineParser& parser, const QString& usage,
                                const QString& description, const QStringList& arguments,
                                CtlContext& context) {
  parser.setApplicationDescription(description);
  parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
  const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")},
                                QStringLiteral("Show this help."));
  parser.addOption(help);
  parser.addOption(QCommandLineOption(
      QStringLiteral("simulate"),
      QStringLiteral("Run against the simulated devices (also QTX_SIMULATE=1).")));
  if (!parser.parse(arguments)) {
    context.err << Utf8(arguments.value(0)) << ": " << Utf8(parser.errorText()) << "\n";
    return kExitUsage;
  }
  if (parser.isSet(help)) {
    // The parser's own first line names the program only; the synopsis names the command too.
    QString text = parser.helpText();
    text = text.mid(text.indexOf(QLatin1Char('\n')) + 1);
    context.out << "Usage: qtx-gpsdoctl " << Utf8(usage) << "\n" << Utf8(text);
    return kExitOk;
  }
  return std::nullopt;
}

std::string Utf8(const QString& text) { return text.toUtf8().toStdString(); }

std::optional<int> NtpShmUnitArgument(const QString& value, CtlContext& context, const char* command) {
  bool ok = false;
  const int unit = value.toInt(&ok);
  if (ok && unit >= 0 && unit <= serve::kNtpShmMaxUnit) return unit;
  context.err << "qtx-gpsdoctl " << command << ": --ntp-shm needs a unit number from 0 to "
              << serve::kNtpShmMaxUnit << "\n";
  return std::nullopt;
}

}  // namespace qtx::ctl
