// The tool's entry point: the window on the real platform.
#include <QCommandLineOption>

#include "dbus_desktop_notifier.h"
#include "desktop_url_opener.h"
#include "device_lock.h"
#include "file_picker.h"
#include "frmMain.h"
#include "hidapi_platform.h"
#include "linux_system_clock.h"
#include "qt_message_boxes.h"
#include "window_startup.h"
#include "device/monotonic_clock.h"
#include "device/sleeper.h"
#include "diag/linux_os_version.h"

// Builds the real platform's services as locals, hands them to the window as one Platform and runs
// it. A command line that already decides the exit code returns before OpenDisplay() is called.
int main(int argc, char* argv[]) {
  const QCommandLineOption noNotifications(
      QStringLiteral("no-notifications"),
      QStringLiteral("No desktop notification when a device's GPS signal or antenna is lost or back."));
  qtx::WindowStartup startup(
      argc, argv,
      {QStringLiteral("qtx-gpsdo"),
       QStringLiteral("Settings and status window for QTX-7306/08/10 GPS-disciplined clock sources."),
       {noNotifications}});
  if (const auto exitCode = startup.CheckCommandLine()) return *exitCode;
  startup.OpenDisplay();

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
  // Has to match the name of the option declared above, with the two dashes added.
  const bool notify = !startup.Arguments().contains(QStringLiteral("--no-notifications"));
  // Holds only pointers: the services are declared before the window so that they are destroyed
  // after it. The notifier's place is null when notifications are switched off.
  const qtx::Platform platform{&hid,   &sleeper,  &clock,    &browser,
                               &os,    &messages, &files,    &steady,
                               &services, notify ? &notifier : nullptr};

  qtx::frmMain window(platform);
  return startup.Run(window);
}
