// The command line of the window programs.
#include "window_command_line.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QtGlobal>

#include "program_version.h"

namespace qtx {

namespace {

// Options the toolkit itself reads from the command line; they pass through to it untouched.
const char* const kToolkitValueOptions[] = {"platform", "platformpluginpath", "platformtheme",
                                            "plugin",   "qwindowgeometry",    "qwindowtitle",
                                            "qwindowicon", "display",         "style",
                                            "stylesheet", "session"};
// Declared without a value name, these take no following word: in "-reverse foo" the foo is left
// as a positional argument and refused.
const char* const kToolkitFlagOptions[] = {"reverse", "nograb", "dograb", "sync", "widgetcount"};

// The display the toolkit will try to open is missing: say which variable names it.
std::optional<QString> MissingDisplay(const QString& platform, const DisplayEnvironment& env) {
  // Matched by prefix, so a variant such as "wayland-egl" gets the same check as "wayland".
  const bool x11 = platform.startsWith(QStringLiteral("xcb"));
  const bool wayland = platform.startsWith(QStringLiteral("wayland"));
  if (!platform.isEmpty() && !x11 && !wayland) return std::nullopt;  // offscreen, vnc, ...
  // An empty variable counts as unset here; qEnvironmentVariable gives an empty string for both.
  if (x11 && env.display.isEmpty()) return QStringLiteral("DISPLAY is not set");
  if (wayland && env.waylandDisplay.isEmpty()) return QStringLiteral("WAYLAND_DISPLAY is not set");
  // With no platform named, either display will do: DISPLAY=":0" alone passes, and only both being
  // empty is an error.
  if (platform.isEmpty() && env.display.isEmpty() && env.waylandDisplay.isEmpty()) {
    return QStringLiteral("neither DISPLAY nor WAYLAND_DISPLAY is set");
  }
  return std::nullopt;
}

}  // namespace

DisplayEnvironment DisplayEnvironment::FromProcess() {
  // The values fill the struct in the order of its fields. All three are QStrings, so a swapped
  // pair would still compile.
  return {qEnvironmentVariable("DISPLAY"), qEnvironmentVariable("WAYLAND_DISPLAY"),
          qEnvironmentVariable("QT_QPA_PLATFORM")};
}

// The checks run in a fixed order: bad arguments, help, version, then the display. So --help works
// without a display, but --help beside an unknown option still returns 2.
std::optional<int> CheckWindowCommandLine(const QStringList& arguments,
                                          const WindowProgram& program,
                                          const DisplayEnvironment& environment,
                                          std::ostream& out, std::ostream& err) {
  QCommandLineParser parser;
  // Qt's own options are single-dash words (-platform offscreen).
  parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
  parser.setApplicationDescription(program.description);
  const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                QStringLiteral("Shows this help and exits."));
  const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                                   QStringLiteral("Shows the program's version and exits."));
  parser.addOption(help);
  parser.addOption(version);
  // Added before the toolkit's options because addOption refuses a name already taken: on a clash
  // the program's own definition stands.
  for (const QCommandLineOption& option : program.ownOptions) parser.addOption(option);
  for (const char* name : kToolkitValueOptions) {
    // The value name makes the parser take the next word as the option's value. Without it, the
    // "offscreen" of "-platform offscreen" would count as a positional argument and end the
    // program with 2.
    QCommandLineOption option(QString::fromLatin1(name), QString(), QStringLiteral("value"));
    option.setFlags(QCommandLineOption::HiddenFromHelp);
    parser.addOption(option);
  }
  for (const char* name : kToolkitFlagOptions) {
    QCommandLineOption option(QString::fromLatin1(name));
    option.setFlags(QCommandLineOption::HiddenFromHelp);
    parser.addOption(option);
  }

  // parse only reports an error, where process would print it and exit by itself. It takes the
  // first element for the program's name, so an empty list is given one.
  const bool parsed = parser.parse(arguments.isEmpty() ? QStringList{program.name} : arguments);
  // Parsed before the application object exists, the help lacks the program's name.
  const QString usage =
      parser.helpText().replace(QStringLiteral("<executable_name>"), program.name);
  if (!parsed || !parser.positionalArguments().isEmpty()) {
    // Only the first stray argument is named: "foo bar" complains about foo.
    const QString why = parsed ? QStringLiteral("unexpected argument '%1'")
                                     .arg(parser.positionalArguments().constFirst())
                               : parser.errorText();
    err << program.name.toStdString() << ": " << why.toStdString() << "\n"
        << usage.toStdString();
    return 2;
  }
  if (parser.isSet(help)) {
    out << usage.toStdString();
    return 0;
  }
  if (parser.isSet(version)) {
    out << program.name.toStdString() << " " << kProgramVersionText << "\n";
    return 0;
  }
  // The option wins over QT_QPA_PLATFORM: "-platform offscreen" passes without a display even when
  // the variable says xcb.
  const QString platform = parser.isSet(QStringLiteral("platform"))
                               ? parser.value(QStringLiteral("platform"))
                               : environment.platform;
  if (const std::optional<QString> missing = MissingDisplay(platform, environment)) {
    err << program.name.toStdString() << ": no display to open the window on: "
        << missing->toStdString() << "\n";
    return 1;
  }
  return std::nullopt;
}

}  // namespace qtx
