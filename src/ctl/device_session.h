// One opened device of the family for the length of a command: its identity, its configuration
// report, the commands sent to it and its input reports. Closes its handle when destroyed.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "family_listing.h"
#include "config/config_report.h"
#include "config/firmware_version.h"
#include "device/hid_platform.h"

namespace qtx {
class Sleeper;
}

namespace qtx::ctl {

// ": reason" to follow a message, or nothing when the platform gave no reason.
std::string ReasonSuffix(const std::string& reason);

class DeviceSession {
 public:
  // Opens the listed device and reads its attributes, report lengths and strings, pausing 5 ms
  // between requests as loading does. Nullptr with a reason in error when it cannot.
  static std::unique_ptr<DeviceSession> Open(HidPlatform& hid, Sleeper& sleeper,
                                             const ListedDevice& device, std::string& error);
  ~DeviceSession();
  DeviceSession(const DeviceSession&) = delete;
  DeviceSession& operator=(const DeviceSession&) = delete;

  const ListedDevice& Device() const { return device_; }
  const HidAttributes& Attributes() const { return attributes_; }
  uint16_t FeatureReportLength() const { return caps_.FeatureReportLength; }
  uint16_t InputReportLength() const { return caps_.InputReportLength; }
  const FirmwareVersion& Firmware() const { return firmware_; }
  bool FirmwareAtLeast(int16_t gateMinor) const {
    return qtx::FirmwareAtLeast(firmware_.major, firmware_.minor, gateMinor);
  }
  bool SingleOutput() const { return IsSingleOutputModel(attributes_.ProductID); }
  const std::string& Manufacturer() const { return manufacturer_; }
  const std::string& Product() const { return product_; }
  // Firmware of a later major version speaks a protocol this program does not know: the text
  // to refuse it with, or nullopt when it is supported.
  std::optional<std::string> UnsupportedFirmwareReason() const;

  // Reads and decodes the configuration report; nullopt when the read fails.
  std::optional<DeviceConfig> ReadConfig();
  // Sends one command report; false when the platform refuses it.
  bool Send(std::span<const uint8_t> report);
  // Input reports, as the platform's Read delivers them; false when the device is gone.
  bool ReadInput(std::vector<uint8_t>& buffer, uint32_t& bytesRead);
  // The platform's reason why the latest configuration read or command failed, as ": reason"
  // to follow the message that reports it; empty when it succeeded or the platform keeps none.
  std::string FailureReason() const { return ReasonSuffix(failure_); }
  // Why the latest configuration read gave no report: no feature report, or the platform's reason.
  std::string ConfigReadFailure() const;
  // The platform's descriptor that is readable when ReadInput would not wait; -1 when none.
  int InputReadyDescriptor() const { return hid_.InputReadyDescriptor(handle_); }

 private:
  DeviceSession(HidPlatform& hid, ListedDevice device) : hid_(hid), device_(std::move(device)) {}

  HidPlatform& hid_;
  ListedDevice device_;
  Handle handle_ = kClosedHandle;
  HidAttributes attributes_;
  HidCapabilities caps_;
  FirmwareVersion firmware_;
  std::string manufacturer_;
  std::string product_;
  std::string failure_;  // the platform's reason for the latest failed request
};

}  // namespace qtx::ctl
