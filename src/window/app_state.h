// The window's one state record: device handles and attributes, the flags that gate every
// handler, the input-report and UBX parser buffers and the latest navigation results.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "base/flag.h"
#include "config/firmware_version.h"
#include "device/hid_platform.h"
#include "gnss/ubx_parser.h"

namespace qtx {

inline constexpr uint32_t kInputReadLength = 13000;      // one read asks for this many bytes

// The UBX frame parser's fields come first, from UbxFrameState.
struct AppState : UbxFrameState {
  HidCapabilities Capabilities;                 // report lengths of the opened device
  HidAttributes DeviceAttributes;               // attributes of the candidate, then of the open device
  std::string DevicePath;
  Handle DeviceHandle = kClosedHandle;          // synchronous I/O: feature reports and reads
  Flag DeviceOpen = kClear;
  Handle OverlappedHandle = kClosedHandle;      // manufacturer and product string queries only
  int32_t LastResult = 0;                       // result of the most recent platform call
  Flag SettingsLoaded = kClear;
  Flag ReselectRequested = kClear;
  std::array<uint8_t, kInputReadLength + 1> InputReportBuffer{};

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
  // The open device's firmware passes the gate of 1.minor (see qtx::FirmwareAtLeast).
  bool FirmwareAtLeast(int16_t minor) const {
    return qtx::FirmwareAtLeast(FirmwareMajor, FirmwareMinor, minor);
  }
};

}  // namespace qtx
