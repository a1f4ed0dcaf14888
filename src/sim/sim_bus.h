// The simulated HID bus: the platform seam as the window sees it, with simulated devices plugged
// in, handle bookkeeping that tests check, and faults injected per device.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "hid_device_model.h"
#include "receiver_model.h"
#include "sim_clock.h"
#include "sim_device.h"
#include "device/hid_platform.h"

namespace qtx::sim {

inline constexpr int64_t kReadWaitMs = 20;  // the longest a read waits for its first report

class SimBus final : public qtx::HidPlatform {
 public:
  // clock must outlive the bus; it drives every device's report stream and receiver.
  explicit SimBus(SimClock& clock);
  ~SimBus() override;

  // Devices are plugged in as they are added and enumerate in the order they were added.
  SimDevice& AddDevice(DeviceIdentity identity = {}, ReceiverConfig receiver = {});
  ForeignDevice& AddForeignDevice(uint16_t vendorId, uint16_t productId, std::u16string serial);

  // Unplugging makes every call on the device's open handles fail (closing still succeeds).
  // Plugging in again powers the device up under a new path.
  void Unplug(HidDeviceModel& device);
  void Plug(HidDeviceModel& device);
  bool IsPlugged(const HidDeviceModel& device) const;
  // The device's path while plugged in, "" otherwise.
  std::string PathOf(const HidDeviceModel& device) const;

  void SetEnumerationFails(bool fails) { enumerationFails_ = fails; }
  // Plug events: off, the bus leaves every search to walk (as a platform that cannot tell);
  // on, it says an interface may have changed only after a plug or unplug since the last
  // enumeration, or once 2 s of its clock have passed since it when a call on one of the
  // family's devices failed meanwhile (device/search_walk_rule.h), as the hidapi backend does.
  void SetSignalsPlugEvents(bool on) { signalsPlugEvents_ = on; }
  int EnumerationCount() const { return enumerations_; }

  // Handle bookkeeping.
  std::size_t OpenHandleCount() const;                           // opened and not yet closed
  std::size_t OpenHandleCount(const HidDeviceModel& device) const;
  std::size_t HandlesOpened() const { return opened_; }          // successful opens
  std::size_t FailedOpenCount() const { return failedOpens_; }
  std::size_t CloseCount() const { return closes_; }             // first closes of opened handles
  std::size_t DoubleCloseCount() const { return doubleCloses_; } // closes of a closed handle
  std::size_t InvalidCloseCount() const { return invalidCloses_; }  // never-issued values, -1 too
  // Calls other than the manufacturer and product string queries made on an overlapped handle.
  std::size_t OverlappedMisuseCount() const { return overlappedMisuse_; }
  // Every handle opened was closed exactly once and no stray value was closed.
  bool AllHandlesClosedOnce() const;

  // HidPlatform.
  std::vector<std::string> PresentInterfaces() override;
  Handle Open(const std::string& path, bool overlapped) override;
  bool GetAttributes(Handle handle, HidAttributes& attributes) override;
  bool GetSerialNumberString(Handle handle, std::span<uint8_t> buffer) override;
  bool GetManufacturerString(Handle handle, std::span<uint8_t> buffer) override;
  bool GetProductString(Handle handle, std::span<uint8_t> buffer) override;
  bool GetCapabilities(Handle handle, HidCapabilities& caps) override;
  bool GetFeature(Handle handle, std::span<uint8_t> buffer) override;
  bool SetFeature(Handle handle, std::span<const uint8_t> report) override;
  bool Read(Handle handle, std::span<uint8_t> buffer, uint32_t& bytesRead) override;
  bool ReadQueued(Handle handle, std::span<uint8_t> buffer, uint32_t& bytesRead) override;
  bool Close(Handle handle) override;
  bool InterfacesMayHaveChanged() override;
  std::vector<OpenFailure> OpenFailures() const override;
  // On a clock the kernel follows (the real one): a timer armed for the device's next report,
  // fired at once while reports are queued or when the device is unplugged. -1 on the virtual
  // clock, whose time moves only when a test says so.
  int InputReadyDescriptor(Handle handle) override;

 private:
  struct Slot {
    std::unique_ptr<HidDeviceModel> device;
    std::string path;
    bool plugged = false;
  };
  struct OpenHandle {
    HidDeviceModel* device = nullptr;
    bool overlapped = false;
    bool gone = false;  // the device was unplugged while this handle was open
    int readyTimer = -1;  // InputReadyDescriptor's timer, made at its first call
  };
  enum class Use { StringQuery, Other };

  Slot* FindSlot(const HidDeviceModel& device);
  void NoteOpenFailure(const Slot& slot);
  const Slot* FindSlot(const HidDeviceModel& device) const;
  void PlugSlot(Slot& slot);
  // The device behind a handle that may be used now, or nullptr.
  HidDeviceModel* Live(Handle handle, Use use);
  // Returns false for a failed call, noting it when device is one of the family's.
  bool Failed(const HidDeviceModel* device);
  // Sets the handle's ready timer for when a read next finds a report (or at once).
  void ArmReadyTimer(Handle handle, OpenHandle& open);
  void ArmReadyTimers(const HidDeviceModel& device);

  SimClock& clock_;
  std::vector<Slot> slots_;
  // The handles not yet closed, and only those, so no call walks the closed ones of a long run:
  // handles are issued in increasing order, so one below nextHandle_ that is not here is closed.
  std::map<Handle, OpenHandle> handles_;
  static constexpr Handle kFirstHandle = 3;
  Handle nextHandle_ = kFirstHandle;
  int nextPathNumber_ = 0;
  bool enumerationFails_ = false;
  bool signalsPlugEvents_ = false;
  bool plugEventSinceEnumeration_ = true;
  bool familyCallFailed_ = false;  // since the latest enumeration
  int64_t lastEnumerationMs_ = 0;
  std::vector<OpenFailure> openFailures_;  // since the latest enumeration
  int enumerations_ = 0;
  std::size_t opened_ = 0;
  std::size_t failedOpens_ = 0;
  std::size_t closes_ = 0;
  std::size_t doubleCloses_ = 0;
  std::size_t invalidCloses_ = 0;
  std::size_t overlappedMisuse_ = 0;
};

}  // namespace qtx::sim
