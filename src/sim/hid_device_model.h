// One HID device on the simulated bus: what the bus asks of any device, whatever it is.
#pragma once

#include <cstdint>
#include <limits>
#include <span>
#include <utility>

#include "device_identity.h"
#include "device/hid_platform.h"

namespace qtx::sim {

inline constexpr int64_t kNeverMs = std::numeric_limits<int64_t>::max();

class HidDeviceModel {
 public:
  explicit HidDeviceModel(DeviceIdentity identity) : identity_(std::move(identity)) {}
  virtual ~HidDeviceModel() = default;
  HidDeviceModel(const HidDeviceModel&) = delete;
  HidDeviceModel& operator=(const HidDeviceModel&) = delete;

  // Mutable so that a test can change strings, IDs or report lengths between two opens.
  DeviceIdentity& Identity() { return identity_; }
  const DeviceIdentity& Identity() const { return identity_; }
  DeviceFaults& Faults() { return faults_; }
  const DeviceFaults& Faults() const { return faults_; }

  virtual HidCapabilities Capabilities() const = 0;

  // The bus calls these as the device is plugged in and as handles to it come and go.
  virtual void PowerUp() {}
  virtual void HandleOpened(Handle /*handle*/) {}
  virtual void HandleClosed(Handle /*handle*/) {}

  // Feature reports; report[0] / buffer[0] is the report ID.
  virtual bool GetFeature(std::span<uint8_t> /*buffer*/) { return false; }
  virtual bool SetFeature(std::span<const uint8_t> /*report*/) { return false; }

  // Moves the input reports queued for handle into buffer, whole; returns the bytes written.
  virtual std::size_t TakeInputReports(Handle /*handle*/, std::span<uint8_t> /*buffer*/) { return 0; }
  // When the next input report will be sent; kNeverMs for a device that sends none.
  virtual int64_t NextInputReportMs() const { return kNeverMs; }
  // Reports queued for handle and not yet taken.
  virtual std::size_t QueuedReports(Handle /*handle*/) const { return 0; }

 private:
  DeviceIdentity identity_;
  DeviceFaults faults_;
};

// A HID device that is not one of ours (a keyboard, another product of the maker): it answers
// the identity queries and nothing else.
class ForeignDevice final : public HidDeviceModel {
 public:
  using HidDeviceModel::HidDeviceModel;
  HidCapabilities Capabilities() const override;
};

}  // namespace qtx::sim
