// The tool's entry point: the window on the real platform.
#include <QApplication>
#include <QStringList>
#include <iostream>

#include <optional>

#include "app/desktop_look.h"
#include "app/display_open_guard.h"
#include "app/file_picker.h"
#include "app/frmMain.h"
#include "app/qt_message_boxes.h"
#include "app/termination_signals.h"
#include "app/window_command_line.h"
#include "device/hidapi_platform.h"
#include "device/monotonic_clock.h"
#include "device/sleeper.h"
#include "diag/desktop_url_opener.h"
#include "diag/linux_os_version.h"
#include "gnss/linux_system_clock.h"
#include "serve/device_lock.h"

int main(int argc, char* argv[]) {
  QStringList arguments;
  for (int i = 0; i < argc; ++i) arguments.append(QString::fromLocal8Bit(argv[i]));
  const qtx::WindowProgram program{
      QStringLiteral("qtx-gpsdo"),
      QStringLiteral("Settings and status window for QTX-7306/08/10 GPS-disciplined clock sources.")};
  if (const auto exitCode = qtx::CheckWindowCommandLine(
          arguments, program, qtx::DisplayEnvironment::FromProcess(), std::cout, std::cerr)) {
    return *exitCode;
  }

  std::optional<qtx::DisplayOpenGuard> guard(std::in_place, program.name, qtx::DisplayInUse());
  QApplication app(argc, argv);
  guard.reset();
  QApplication::setApplicationName(QStringLiteral("qtx-gpsdo"));
  // Wayland compositors find the window's icon and name through the desktop entry.
  QGuiApplication::setDesktopFileName(QStringLiteral("qtx-gpsdo"));
  QApplication::setWindowIcon(qtx::ApplicationIcon());

  qtx::HidapiPlatform hid;
  // Watched from before the start-up's walk, so the first search need not walk again.
  hid.WatchPlugEvents();
  qtx::ThreadSleeper sleeper;
  qtx::LinuxSystemClock clock;
  qtx::DesktopUrlOpener browser;
  qtx::LinuxOsVersionSource os;
  qtx::QtMessageBoxes messages;
  qtx::QtFilePicker files;
  qtx::SteadyClock steady;
  qtx::serve::LockedServicePresence services;
  const qtx::Platform platform{&hid, &sleeper, &clock, &browser, &os, &messages, &files, &steady,
                               &services};

  qtx::frmMain window(platform);
  // A logout or a kill runs the same shut-down as closing the window, and the program exits 0.
  const qtx::TerminationSignals termination;
  QObject::connect(&termination, &qtx::TerminationSignals::Received, &window, [&window] {
    window.close();
    QApplication::quit();
  });
  window.Form_Load();
  return QApplication::exec();
}
