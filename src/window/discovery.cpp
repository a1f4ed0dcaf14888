// Finding, listing and opening the family's devices, and switching to another listed device.
#include <QComboBox>
#include <QLabel>
#include <QTimer>
#include <algorithm>
#include <array>
#include <optional>

#include "frmMain.h"
#include "device/device_family.h"
#include "device/device_string_text.h"
#include "device/hid_platform.h"

namespace qtx {

namespace {

// The size member written at the front of the interface-detail record before its query.
constexpr int32_t kDetailRecordSize = 5;
constexpr std::size_t kDetailPathOffset = 4;

// Starts a walk over the given HID interfaces.
void BeginInterfaceWalk(AppState& state, const std::vector<std::string>& interfaces) {
  state.EnumerationDone = kClear;
  state.DeviceInfoSet = interfaces;
}

// Releases what the walk held.
void EndInterfaceWalk(AppState& state) { state.DeviceInfoSet.clear(); }

// One step of the walk: opens the interface at index and reads its attributes. Past the last
// interface it sets EnumerationDone and returns false.
bool VisitInterface(AppState& state, HidPlatform& hid, std::size_t index) {
  if (index >= state.DeviceInfoSet.size()) {
    state.EnumerationDone = kSet;
    state.LastResult = 0;
    return false;
  }
  state.LastResult = 1;

  // The detail record: its size member, then the path as zero-terminated single-byte text.
  const std::string& path = state.DeviceInfoSet[index];
  state.RequiredSize = static_cast<uint32_t>(kDetailPathOffset + path.size() + 1);
  state.DetailSize = state.RequiredSize;
  state.DetailBuffer.assign(std::size_t{state.RequiredSize} + 1, 0);
  state.DetailRecordSize = kDetailRecordSize;
  const auto recordSize = static_cast<uint32_t>(kDetailRecordSize);
  for (std::size_t i = 0; i < kDetailPathOffset; ++i) {
    state.DetailBuffer[i] = static_cast<uint8_t>(recordSize >> (8 * i));
  }
  std::copy(path.begin(), path.end(), state.DetailBuffer.begin() + kDetailPathOffset);
  const auto pathBegin = state.DetailBuffer.begin() + kDetailPathOffset;
  state.DevicePath.assign(pathBegin, std::find(pathBegin, state.DetailBuffer.end(), uint8_t{0}));

  state.DeviceHandle = hid.Open(state.DevicePath, false);
  // A failed open or query leaves both IDs 0, which no device of the family has.
  state.DeviceAttributes.Size = 12;
  state.DeviceAttributes.VendorID = 0;
  state.DeviceAttributes.ProductID = 0;
  state.LastResult = hid.GetAttributes(state.DeviceHandle, state.DeviceAttributes) ? 1 : 0;
  return true;
}

bool CandidateBelongsToFamily(const AppState& state) {
  return family::BelongsToFamily(state.DeviceAttributes.VendorID, state.DeviceAttributes.ProductID);
}

// The serial number of the candidate, or nothing when the query fails.
std::optional<QString> QuerySerialNumber(AppState& state, HidPlatform& hid,
                                         std::array<uint8_t, kStringBufferSize>& buffer) {
  // Zeroed before every query, so a device that leaves its string unterminated shows no
  // leftovers of the one before it.
  buffer.fill(0);
  const bool ok = hid.GetSerialNumberString(
      state.DeviceHandle, std::span<uint8_t>(buffer).first(kStringQueryLength));
  state.LastResult = ok ? 1 : 0;
  if (!ok) return std::nullopt;
  return DeviceStringText(buffer);
}

}  // namespace

int16_t frmMain::Scan_USB_devices() { return Scan_USB_devices(platform.hid->PresentInterfaces()); }

int16_t frmMain::Scan_USB_devices(const std::vector<std::string>& interfaces) {
  HidPlatform& hid = *platform.hid;
  state.DeviceListReady = kClear;
  ListClear(SerNo);
  openedSerialEntry = -1;
  SerNo->setEnabled(false);
  state.PositionShown = kClear;
  int listed = 0;

  std::array<uint8_t, kStringBufferSize> serial{};
  BeginInterfaceWalk(state, interfaces);
  for (std::size_t index = 0; state.EnumerationDone != kSet; ++index) {
    if (!VisitInterface(state, hid, index)) continue;
    if (CandidateBelongsToFamily(state)) {
      if (const std::optional<QString> text = QuerySerialNumber(state, hid, serial)) {
        ListAddItem(SerNo, *text);
        // Runs the SerNo handling, which does nothing while the list is being built.
        ListSelect(SerNo, listed);
        ++listed;
      }
    }
    CloseHandleField(state.DeviceHandle);
  }
  EndInterfaceWalk(state);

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
  HidPlatform& hid = *platform.hid;
  state.DeviceOpen = kClear;
  Flag result = kClear;
  const QString wanted = SerNo->currentText();

  std::array<uint8_t, kStringBufferSize> serial{};
  BeginInterfaceWalk(state, interfaces);
  for (std::size_t index = 0; state.EnumerationDone != kSet && state.DeviceOpen != kSet; ++index) {
    if (!VisitInterface(state, hid, index)) continue;
    if (!CandidateBelongsToFamily(state)) {
      CloseHandleField(state.DeviceHandle);
      continue;
    }
    const std::optional<QString> text = QuerySerialNumber(state, hid, serial);
    if (text && *text == wanted) {
      // The first match ends the walk with DeviceHandle left open.
      state.DeviceOpen = kSet;
    } else {
      CloseHandleField(state.DeviceHandle);
    }
  }
  EndInterfaceWalk(state);

  openedSerialEntry = state.DeviceOpen == kSet ? SerNo->currentIndex() : -1;
  if (state.DeviceOpen == kSet) {
    result = kSet;
    ReadHidCapabilities();
    state.OverlappedHandle = hid.Open(state.DevicePath, true);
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
