// Start-up and shut-down of the window.
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QWindow>
#include <string>
#include <vector>

#include "attached_readers.h"
#include "frmMain.h"
#include "window_placement.h"
#include "device/hid_platform.h"
#include "device/service_presence.h"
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
  // One walk: the list and the search see the same interfaces, as on a search tick.
  const std::vector<std::string> interfaces = platform.hid->PresentInterfaces();
  Scan_USB_devices(interfaces);
  state.DeviceOpen = FindTheHid(interfaces);
  CentreOnScreen();
  show();
  // Measured again now that the window has a frame, where the window system already knows it.
  CentreOnScreen();
  LoadDeviceSettings();
  UpdateNoDeviceCaption();
  Timer->start();
  SettingsWatch->start();
}

void frmMain::CentreOnScreen() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) return;
  const QMargins frame = FrameMargins();
  frameCentred = !frame.isNull();
  move(CentredFrameTopLeft(screen->availableGeometry(), size(), frame));
}

QMargins frmMain::FrameMargins() const {
  const QWindow* window = windowHandle();
  return window != nullptr ? window->frameMargins() : QMargins();
}

void frmMain::moveEvent(QMoveEvent* event) {
  QWidget::moveEvent(event);
  // The window system adds the frame after the window is shown and tells its size only then;
  // centre once more with it, so the title bar does not push the window down.
  if (frameCentred || !isVisible() || FrameMargins().isNull()) return;
  CentreOnScreen();
}

bool frmMain::ServedByAService() const {
  return platform.services != nullptr && state.DeviceOpen == kSet &&
         platform.services->Serves(OpenedSerial().toStdString());
}

void frmMain::Form_Unload(int& /*Cancel*/) {
  shutDown = true;
  Timer->stop();
  SettingsWatch->stop();
  state.DeviceListReady = kClear;
  // A receiver service serving this device keeps the messages for its clients.
  if (!ServedByAService()) SetNavigationMessageRates(0);
  attachedReaders->Release(platform.services);
  CloseHandleField(state.DeviceHandle);
  CloseHandleField(state.OverlappedHandle);
}

}  // namespace qtx
