// The start-up every window program shares: its command line, the display, the application's
// names, desktop entry and icon, and a window that a termination signal closes as its close
// button does. Each program brings its own platform and what it adds around the window.
#pragma once

#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

#include "window_command_line.h"

class QApplication;

namespace qtx {

class frmMain;

class WindowStartup {
 public:
  // argv must outlive the start-up, as the application object keeps it.
  WindowStartup(int argc, char* argv[], WindowProgram program);
  ~WindowStartup();
  WindowStartup(const WindowStartup&) = delete;
  WindowStartup& operator=(const WindowStartup&) = delete;

  // The program's arguments, its own name first.
  const QStringList& Arguments() const { return arguments_; }

  // The exit code when the program ends before its window: --help, --version, an unknown
  // option, no display. Nothing when the window may start.
  std::optional<int> CheckCommandLine() const;

  // Connects to the display, where a display that cannot be reached ends the program with one
  // line, and names the application after the program, with its desktop entry and icon.
  void OpenDisplay();

  // Loads the window and runs it until it closes, a termination signal (a logout, kill,
  // Ctrl+C) closing it as its close button does; returns the exit code. started runs after the
  // load, before the first event.
  int Run(frmMain& window, const std::function<void()>& started = {});

 private:
  int argc_;
  char** argv_;
  WindowProgram program_;
  QStringList arguments_;
  std::unique_ptr<QApplication> application_;
};

}  // namespace qtx
