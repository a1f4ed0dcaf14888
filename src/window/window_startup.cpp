// The window programs' common start-up.
#include "window_startup.h"

#include <QApplication>
#include <iostream>

#include "desktop_look.h"
#include "display_open_guard.h"
#include "frmMain.h"
#include "termination_signals.h"

namespace qtx {

WindowStartup::WindowStartup(int argc, char* argv[], WindowProgram program)
    : argc_(argc), argv_(argv), program_(std::move(program)) {
  // Copied before QApplication exists, as it removes the options it recognises from argc_ and
  // argv_; arguments_ keeps the full list.
  for (int i = 0; i < argc; ++i) arguments_.append(QString::fromLocal8Bit(argv[i]));
}

// Defined here, where QApplication is a complete type; the header only declares it, and unique_ptr
// needs the full type to delete it.
WindowStartup::~WindowStartup() = default;

std::optional<int> WindowStartup::CheckCommandLine() const {
  return CheckWindowCommandLine(arguments_, program_, DisplayEnvironment::FromProcess(),
                                std::cout, std::cerr);
}

void WindowStartup::OpenDisplay() {
  {
    // The inner block limits the guard to the QApplication constructor.
    const DisplayOpenGuard guard(program_.name, DisplayInUse());
    application_ = std::make_unique<QApplication>(argc_, argv_);
  }
  QApplication::setApplicationName(program_.name);
  // Wayland compositors find the window's icon and name through the desktop entry.
  QGuiApplication::setDesktopFileName(program_.name);
  QApplication::setWindowIcon(ApplicationIcon());
}

int WindowStartup::Run(frmMain& window, const std::function<void()>& started) {
  // Created after the application and before the load, so a signal during Form_Load waits in the
  // socket pair until events are processed. Leaving Run restores the default handlers.
  const TerminationSignals termination;
  QObject::connect(&termination, &TerminationSignals::Received, &window, [&window] {
    window.close();
    QApplication::quit();
  });
  window.Form_Load();
  if (started) started();
  return QApplication::exec();
}

}  // namespace qtx
