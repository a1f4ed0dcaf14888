// The window's one state record: device handles and attributes, the flags that gate every
// handler, the input-report and UBX parser buffers and the latest navigation results.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "device/hid_platform.h"
#include "gnss/ubx_resync.h"

namespace qtx {

// Flags hold exactly -1 (set) or 0 (clear) and are compared with those values.
using Flag = int16_t;
inline constexpr Flag kSet = -1;
inline constexpr Flag kClear = 0;

inline constexpr uint32_t kInputReadLength = 13000;      // one read asks for this many bytes
inline constexpr std::size_t kPayloadBufferSize = 64001;  // UBX payload indices 0 to 64000

struct AppState {
  HidCapabilities Capabilities;                 // report lengths of the opened device
  uint32_t DetailSize = 0;
  std::vector<uint8_t> DetailBuffer;
  HidAttributes DeviceAttributes;               // attributes of the candidate, then of the open device
  std::string DevicePath;
  std::vector<std::string> DeviceInfoSet;       // the present interfaces, held during a walk
  Handle DeviceHandle = kClosedHandle;          // synchronous I/O: feature reports and reads
  Flag EnumerationDone = kClear;
  Flag DeviceOpen = kClear;
  int32_t DetailRecordSize = 0;
  uint32_t RequiredSize = 0;
  Handle OverlappedHandle = kClosedHandle;      // manufacturer and product string queries only
  int32_t LastResult = 0;                       // result of the most recent platform call
  Flag SettingsLoaded = kClear;
  Flag ReselectRequested = kClear;
  std::array<uint8_t, kInputReadLength + 1> InputReportBuffer{};

  // UBX frame parser.
  int16_t ParserState = 0;
  std::array<uint8_t, kPayloadBufferSize> PayloadBuffer{};
  int16_t PayloadIndex = 0;
  uint8_t MessageClass = 0;
  uint8_t MessageId = 0;
  int16_t PayloadLength = 0;
  uint8_t ChecksumA = 0;
  uint8_t ChecksumB = 0;
  UbxResync Resync;                             // frames begun inside an unfinished frame

  uint8_t DynamicModelCode = 0;
  uint8_t GnssMask = 0;
  Flag SetClockRequested = kClear;
  std::optional<double> Latitude;               // no value until the first NAV-PVT
  std::optional<double> Longitude;
  double Altitude = 0.0;
  Flag PositionShown = kClear;
  std::string FirmwareText;
  int16_t FirmwareMajor = 0;
  int16_t FirmwareMinor = 0;
  int16_t SatCount = 0;
  int16_t CnoSum = 0;
  int32_t ClockDrift = 0;
  int16_t StatusFlags = 0;
  int16_t AntennaCurrent = 0;
  Flag DeviceListReady = kClear;
  Flag LastEnableState = kClear;

  // DeviceListReady, DeviceOpen and SettingsLoaded all set: the frequency and switch handlers
  // may send.
  bool CommandGuard() const {
    return DeviceListReady == kSet && DeviceOpen == kSet && SettingsLoaded == kSet;
  }
  // The guard of the GNSS, dynamic-model, receiver-message and identify commands.
  bool DeviceReady() const { return DeviceOpen == kSet && SettingsLoaded == kSet; }
  // Firmware 1.n or later: major 1 and the minor compared as a number.
  bool FirmwareAtLeast(int16_t minor) const { return FirmwareMajor == 1 && FirmwareMinor >= minor; }
};

}  // namespace qtx
