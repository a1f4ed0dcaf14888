// The command line of the window programs: --help and --version, Qt's own display options, and
// the check that there is a display to open the window on, before Qt would abort without one.
#pragma once

#include <QCommandLineOption>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>
#include <ostream>

namespace qtx {

struct WindowProgram {
  QString name;         // "qtx-gpsdo"
  QString description;  // one line for --help
  QList<QCommandLineOption> ownOptions = {};  // read by the program itself; listed in --help
};

// What the environment says about displays.
struct DisplayEnvironment {
  QString display;         // DISPLAY
  QString waylandDisplay;  // WAYLAND_DISPLAY
  QString platform;        // QT_QPA_PLATFORM
  static DisplayEnvironment FromProcess();
};

// The exit code when the program must end before its window opens: 0 after --help or
// --version (printed to out), 2 for an unknown option or argument (the error and the usage to
// err), 1 without a display (one line to err). Nothing when the window may start.
std::optional<int> CheckWindowCommandLine(const QStringList& arguments,
                                          const WindowProgram& program,
                                          const DisplayEnvironment& environment,
                                          std::ostream& out, std::ostream& err);

}  // namespace qtx
