// Finding, listing and opening the family's devices, and switching to another listed device.
#include <QComboBox>
#include <QLabel>
#include <QTimer>

#include "frmMain.h"
#include "device/family_walk.h"
#include "device/hid_platform.h"

namespace qtx {

namespace {

// The walk's current interface, as the state record holds the candidate until one is opened.
void NoteWalkedInterface(AppState& state, const WalkedInterface& visited) {
  state.DevicePath = visited.path;
  state.DeviceHandle = visited.handle;
  state.DeviceAttributes = visited.attributes;
}

}  // namespace

int16_t frmMain::Scan_USB_devices() { return Scan_USB_devices(platform.hid->PresentInterfaces()); }

int16_t frmMain::Scan_USB_devices(const std::vector<std::string>& interfaces) {
  state.DeviceListReady = kClear;
  ListClear(SerNo);
  openedSerialEntry = -1;
  SerNo->setEnabled(false);
  state.PositionShown = kClear;
  int listed = 0;

  WalkInterfaces(*platform.hid, interfaces, [&](const WalkedInterface& visited) {
    NoteWalkedInterface(state, visited);
    if (visited.serial) {
      ListAddItem(SerNo, *visited.serial);
      // Runs the SerNo handling, which does nothing while the list is being built.
      ListSelect(SerNo, listed);
      ++listed;
    }
    state.DeviceHandle = kClosedHandle;
    return WalkStep::CloseAndGoOn;
  });
  state.LastResult = 0;

  // With nothing listed the row stays as it was.
  if (listed > 0) ShowSerialRow();
  state.DeviceListReady = kSet;
  return 0;
}

void frmMain::ShowSerialRow() {
  const int listed = SerNo->count();
  if (listed == 1) {
    SetCaption(lblSerialNumber, QStringLiteral(" ") + SerNo->currentText());
    lblSerialNumber->setVisible(true);
    SerNo->setVisible(false);
    SerNo->setEnabled(false);
  } else if (listed >= 2) {
    SerNo->setEnabled(true);
    SerNo->setVisible(true);
    lblSerialNumber->setVisible(false);
  }
}

void frmMain::RestoreSerialRow() {
  if (openedSerialEntry >= 0 && openedSerialEntry < SerNo->count()) {
    // Selected as the rebuild selects: with the list not ready, so the SerNo handling does nothing.
    const Flag ready = state.DeviceListReady;
    state.DeviceListReady = kClear;
    ListSelect(SerNo, openedSerialEntry);
    state.DeviceListReady = ready;
  }
  ShowSerialRow();
}

int16_t frmMain::FindTheHid() { return FindTheHid(platform.hid->PresentInterfaces()); }

int16_t frmMain::FindTheHid(const std::vector<std::string>& interfaces) {
  state.DeviceOpen = kClear;
  Flag result = kClear;
  const QString wanted = SerNo->currentText();

  WalkInterfaces(*platform.hid, interfaces, [&](const WalkedInterface& visited) {
    NoteWalkedInterface(state, visited);
    // The first match ends the walk with DeviceHandle left open.
    if (visited.serial && *visited.serial == wanted) {
      state.DeviceOpen = kSet;
      return WalkStep::KeepOpenAndStop;
    }
    state.DeviceHandle = kClosedHandle;
    return WalkStep::CloseAndGoOn;
  });

  openedSerialEntry = state.DeviceOpen == kSet ? SerNo->currentIndex() : -1;
  if (state.DeviceOpen == kSet) {
    result = kSet;
    ReadHidCapabilities();
    state.OverlappedHandle = platform.hid->Open(state.DevicePath, true);
  } else {
    state.LastResult = 0;
  }
  return result;
}

void frmMain::ReadHidCapabilities() {
  HidCapabilities caps = state.Capabilities;
  const bool ok = platform.hid->GetCapabilities(state.DeviceHandle, caps);
  state.LastResult = ok ? 1 : 0;
  if (!ok) return;
  // A length of 0 is no usable answer: the previous length stays.
  if (caps.InputReportLength == 0) caps.InputReportLength = state.Capabilities.InputReportLength;
  if (caps.FeatureReportLength == 0) {
    caps.FeatureReportLength = state.Capabilities.FeatureReportLength;
  }
  state.Capabilities = caps;
}

void frmMain::SerNo_Click() {
  if (state.DeviceListReady != kSet) return;
  // No poll tick may run while the handles are being replaced.
  Timer->stop();
  state.ReselectRequested = kSet;
  if (state.DeviceOpen == kSet) {
    state.DeviceOpen = kClear;
    CloseHandleField(state.DeviceHandle);
    CloseHandleField(state.OverlappedHandle);
    Timer->setInterval(100);
    state.SettingsLoaded = kClear;
  }
  state.SettingsLoaded = kClear;
  state.DeviceOpen = FindTheHid();
  if (state.DeviceOpen != kClear) state.ReselectRequested = kClear;
  LoadDeviceSettings();
  UpdateNoDeviceCaption();
  Timer->start();
}

}  // namespace qtx
