// The poll loop: the Timer tick that searches for the device or reads its input reports. A read
// comes from the platform (hidapi/hidapi_platform.cpp, or the simulated bus of sim/sim_bus.cpp);
// its first status byte goes to the Status label, its receiver bytes to the UBX frame parser
// (gnss/ubx_parser.h), which hands every verified message to HandleUbxMessage (ubx_handling.cpp).
#include <QLabel>
#include <QTimer>
#include <algorithm>
#include <span>
#include <string>
#include <vector>

#include "attached_readers.h"
#include "frmMain.h"
#include "window_texts.h"
#include "device/hid_platform.h"
#include "device/input_report_fields.h"
#include "device/monotonic_clock.h"
#include "gnss/ubx_parser.h"

namespace qtx {

namespace {

constexpr int kSearchIntervalMs = 100;
constexpr int kReadIntervalMs = 10;


// Clears the running mark however the tick ends.
class TickMark {
 public:
  explicit TickMark(bool& running) : running_(running) { running_ = true; }
  ~TickMark() { running_ = false; }
  TickMark(const TickMark&) = delete;
  TickMark& operator=(const TickMark&) = delete;

 private:
  bool& running_;
};

}  // namespace

void frmMain::Timer_Timer() {
  // Event processing inside a tick can dispatch another; it must not read or feed the parser.
  if (tickRunning) return;
  const TickMark mark(tickRunning);

  if (state.DeviceOpen == kSet) {
    tickRepaints.Begin();
    state.InputReportBuffer[0] = 0;
    uint32_t bytesRead = 0;
    const bool ok = platform.hid->Read(
        state.DeviceHandle, std::span<uint8_t>(state.InputReportBuffer).first(kInputReadLength),
        bytesRead);
    state.LastResult = ok ? 1 : 0;

    if (!ok || state.ReselectRequested == kSet) {
      state.DeviceOpen = kClear;
      CloseHandleField(state.DeviceHandle);
      CloseHandleField(state.OverlappedHandle);
      Timer->setInterval(kSearchIntervalMs);
      state.SettingsLoaded = kClear;
      FlattenSatelliteBars();
      EndLinkConditions();
    } else {
      Timer->setInterval(kReadIntervalMs);
      // A backend that claims more than it was given is held to the buffer.
      const std::size_t n = std::min<std::size_t>(bytesRead, kInputReadLength);
      // Read once: a click handled during a message may open a device with other lengths.
      const std::size_t reportLength = state.Capabilities.InputReportLength;
      if (n > kReportStatusByte) {
        const uint8_t status = state.InputReportBuffer[kReportStatusByte];
        state.StatusFlags = status;
        const QString lostFor = TrackLinkConditions(status);
        if ((status & kStatusAntennaOkBit) == 0) {
          SetCaption(Status, QString::fromUtf8(texts::kStatusAntennaShorted));
          SetOpaque(Status, true);
        } else if ((status & kStatusSignalOkBit) != 0) {
          SetCaption(Status, QString::fromUtf8(texts::kStatusSignalOk));
          SetOpaque(Status, false);
        } else {
          SetCaption(Status, QString::fromUtf8(texts::kStatusNoSignal) + lostFor);
          SetOpaque(Status, true);
        }
      }
      // A report too short to carry a receiver byte (length 0 included) is never parsed.
      FrameUbxReports(state, std::span<const uint8_t>(state.InputReportBuffer).first(n),
                      reportLength, [this] { HandleUbxMessage(); });
      // The other devices' histories go on whichever device is shown; a click handled above
      // may have closed the shown one or the window.
      if (!shutDown && state.DeviceOpen == kSet) {
        attachedReaders->Tick(state.DevicePath,
                              platform.steady != nullptr ? platform.steady->NowMs() : 0);
      }
      HandOutDueHistory();
    }
  } else {
    state.SettingsLoaded = kClear;
    // Nothing came or went since the last walk found nothing: the walk would find nothing again,
    // and a tick that changed nothing leaves the pending events to the event loop it returns to.
    // A walk of the other devices' readers took the platform's plug events: walk once after it.
    const bool walkedMeanwhile = attachedReaders->TakeWalked();
    if (!walkedMeanwhile && !platform.hid->InterfacesMayHaveChanged()) {
      UpdateNoDeviceCaption();
      return;
    }
    // One walk: the list and the search see the same interfaces.
    const std::vector<std::string> interfaces = platform.hid->PresentInterfaces();
    Scan_USB_devices(interfaces);
    state.DeviceOpen = FindTheHid(interfaces);
    if (state.DeviceOpen == kSet) {
      state.ReselectRequested = kClear;
      LoadDeviceSettings();
    } else {
      EnableDeviceControls(kClear);
    }
  }
  UpdateNoDeviceCaption();
  tickRepaints.End();
  ProcessPendingWindowEvents();
}

}  // namespace qtx
