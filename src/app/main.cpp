// The tool's entry point: the window on the real platform.
#include <QApplication>

#include "app/desktop_look.h"
#include "app/file_picker.h"
#include "app/frmMain.h"
#include "app/qt_message_boxes.h"
#include "device/hidapi_platform.h"
#include "device/sleeper.h"
#include "diag/desktop_url_opener.h"
#include "diag/linux_os_version.h"
#include "gnss/linux_system_clock.h"

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("qtx-gpsdo"));
  // Wayland compositors find the window's icon and name through the desktop entry.
  QGuiApplication::setDesktopFileName(QStringLiteral("qtx-gpsdo"));
  QApplication::setWindowIcon(qtx::ApplicationIcon());

  qtx::HidapiPlatform hid;
  qtx::ThreadSleeper sleeper;
  qtx::LinuxSystemClock clock;
  qtx::DesktopUrlOpener browser;
  qtx::LinuxOsVersionSource os;
  qtx::QtMessageBoxes messages;
  qtx::QtFilePicker files;
  const qtx::Platform platform{&hid, &sleeper, &clock, &browser, &os, &messages, &files};

  qtx::frmMain window(platform);
  window.Form_Load();
  return QApplication::exec();
}
