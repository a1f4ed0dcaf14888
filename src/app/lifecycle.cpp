// Start-up and shut-down of the window.
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>

#include "app/frmMain.h"
#include "device/hid_platform.h"
#include "gnss/ubx_parser.h"

namespace qtx {

void frmMain::Form_Load() {
  state.SettingsLoaded = kClear;
  state.ReselectRequested = kClear;
  ResetUbxParser(state);
  state.DeviceListReady = kClear;
  state.LastEnableState = kSet;
  EnableDeviceControls(kClear);
  state.SetClockRequested = kClear;
  LayOutSatelliteChart();
  state.SatCount = 0;
  state.CnoSum = 0;
  Scan_USB_devices();
  state.DeviceOpen = FindTheHid();
  CentreOnScreen();
  show();
  // Runs after FindTheHid() has set DeviceOpen and before the timer starts, so the first tick
  // comes after this load.
  LoadDeviceSettings();
  Timer->start();
}

void frmMain::CentreOnScreen() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) return;
  // move() places the frame's top-left corner, so the centring works on the frame's rectangle,
  // within the screen area that panels leave free.
  QRect frame = frameGeometry();
  frame.moveCenter(screen->availableGeometry().center());
  move(frame.topLeft());
}

void frmMain::Form_Unload(int& /*Cancel*/) {
  shutDown = true;
  Timer->stop();
  state.DeviceListReady = kClear;
  // Comes before the closes, while the device handle is still usable. Clearing DeviceListReady has
  // already made CommandGuard() false, but DeviceReady() does not look at that flag.
  SetNavigationMessageRates(0);
  CloseHandleField(state.DeviceHandle);
  CloseHandleField(state.OverlappedHandle);
}

}  // namespace qtx
