// The tool's entry point: the window on the real platform.
#include <QApplication>
#include <QStringList>
#include <iostream>

#include <optional>

#include "dbus_desktop_notifier.h"
#include "desktop_look.h"
#include "display_open_guard.h"
#include "file_picker.h"
#include "frmMain.h"
#include "qt_message_boxes.h"
#include "termination_signals.h"
#include "window_command_line.h"
#include "hidapi_platform.h"
#include "device/monotonic_clock.h"
#include "device/sleeper.h"
#include "desktop_url_opener.h"
#include "diag/linux_os_version.h"
#include "linux_system_clock.h"
#include "device_lock.h"

int main(int argc, char* argv[]) {
  QStringList arguments;
  for (int i = 0; i < argc; ++i) arguments.append(QString::fromLocal8Bit(argv[i]));
  const QCommandLineOption noNotifications(
      QStringLiteral("no-notifications"),
      QStringLiteral("No desktop notification when a device's GPS signal or antenna is lost or back."));
  const qtx::WindowProgram program{
      QStringLiteral("qtx-gpsdo"),
      QStringLiteral("Settings and status window for QTX-7306/08/10 GPS-disciplined clock sources."),
      {noNotifications}};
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
  qtx::DbusDesktopNotifier notifier;
  const bool notify = !arguments.contains(QStringLiteral("--no-notifications"));
  const qtx::Platform platform{&hid,   &sleeper,  &clock,    &browser,
                               &os,    &messages, &files,    &steady,
                               &services, notify ? &notifier : nullptr};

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
