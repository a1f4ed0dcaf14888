// The simulated bus: enumeration, handles and the routing of each platform call to its device.
// A read takes the input reports a simulated device (sim_device.cpp) queued and hands them on as
// the real backend does.
#include "sim_bus.h"

#include <sys/timerfd.h>
#include <unistd.h>

#include <algorithm>
#include <string_view>

#include "base/little_endian.h"
#include "device/device_family.h"
#include "device/search_walk_rule.h"

namespace qtx::sim {
namespace {

// Keeps a list of simulated devices and a map of open handles, and sends each call through Live to
// the device behind its handle. Plugging gives a slot a path, PresentInterfaces lists the paths,
// Open turns one into a handle, and Close removes it from the map. Failed calls and plug events
// are remembered until the next enumeration, which clears them. Where the kernel follows the
// clock, a handle can also have a timer descriptor, which is set again when its device's next
// report may have changed.
constexpr char kPathPrefix[] = "/dev/hidraw";

// A string query's answer: UTF-16LE code units, whole ones only, and a terminator if it fits.
void WriteUtf16Le(std::u16string_view text, std::span<uint8_t> buffer) {
  std::size_t at = 0;
  for (char16_t unit : text) {
    // Three units into 5 bytes write two units and stop without a terminator; into 6 bytes they
    // fit but leave no room for one; 8 bytes hold all three and the terminator.
    if (at + 2 > buffer.size()) return;
    WriteU16Le(buffer, at, unit);
    at += 2;
  }
  if (at + 2 <= buffer.size()) {
    buffer[at] = 0;
    buffer[at + 1] = 0;
  }
}

}  // namespace

SimBus::SimBus(SimClock& clock) : clock_(clock) {}

SimBus::~SimBus() {
  // Close releases the timer of a handle it removes; handles still open at the end have theirs
  // released here.
  for (auto& [handle, open] : handles_) {
    if (open.readyTimer >= 0) ::close(open.readyTimer);
  }
}

SimDevice& SimBus::AddDevice(DeviceIdentity identity, ReceiverConfig receiver) {
  auto device = std::make_unique<SimDevice>(std::move(identity), clock_, receiver);
  // The reference stays good when slots_ grows, because the vector moves the owning pointer and
  // not the device itself.
  SimDevice& added = *device;
  slots_.push_back(Slot{std::move(device), "", false});
  PlugSlot(slots_.back());
  return added;
}

ForeignDevice& SimBus::AddForeignDevice(uint16_t vendorId, uint16_t productId,
                                        std::u16string serial) {
  DeviceIdentity identity;
  identity.vendorId = vendorId;
  identity.productId = productId;
  identity.releaseNumber = 0x0100;
  identity.serial = std::move(serial);
  identity.manufacturer = u"Generic";
  identity.product = u"USB Keyboard";
  identity.inputReportLength = 9;
  identity.featureReportLength = 0;
  auto device = std::make_unique<ForeignDevice>(std::move(identity));
  ForeignDevice& added = *device;
  slots_.push_back(Slot{std::move(device), "", false});
  PlugSlot(slots_.back());
  return added;
}

// Devices are matched by address, so an equal identity is not enough; one that this bus does not
// own gives nullptr, and Plug and Unplug then do nothing.
SimBus::Slot* SimBus::FindSlot(const HidDeviceModel& device) {
  for (Slot& slot : slots_) {
    if (slot.device.get() == &device) return &slot;
  }
  return nullptr;
}

const SimBus::Slot* SimBus::FindSlot(const HidDeviceModel& device) const {
  for (const Slot& slot : slots_) {
    if (slot.device.get() == &device) return &slot;
  }
  return nullptr;
}

void SimBus::PlugSlot(Slot& slot) {
  // Path numbers are not reused: with devices at 0 and 1, replugging the first gives it
  // /dev/hidraw2, so a path remembered from before the unplug no longer opens.
  slot.path = kPathPrefix + std::to_string(nextPathNumber_++);
  slot.plugged = true;
  plugEventSinceEnumeration_ = true;
  slot.device->PowerUp();
}

void SimBus::Unplug(HidDeviceModel& device) {
  Slot* slot = FindSlot(device);
  if (slot == nullptr || !slot->plugged) return;
  slot->plugged = false;
  slot->path.clear();
  plugEventSinceEnumeration_ = true;
  for (auto& [handle, open] : handles_) {
    // Handles from an earlier unplug are still in the map until closed. Skipping them keeps the
    // device from being told twice that they closed; plugging in again does not revive them.
    if (open.device == &device && !open.gone) {
      // Set before the timer is armed, since ArmReadyTimer reads it to fire at once.
      open.gone = true;
      device.HandleClosed(handle);
      ArmReadyTimer(handle, open);  // a pending wait ends at once and its read fails
    }
  }
}

void SimBus::Plug(HidDeviceModel& device) {
  Slot* slot = FindSlot(device);
  if (slot != nullptr && !slot->plugged) PlugSlot(*slot);
}

bool SimBus::IsPlugged(const HidDeviceModel& device) const {
  const Slot* slot = FindSlot(device);
  return slot != nullptr && slot->plugged;
}

std::string SimBus::PathOf(const HidDeviceModel& device) const {
  const Slot* slot = FindSlot(device);
  return slot != nullptr && slot->plugged ? slot->path : std::string();
}

// Handles of an unplugged device count too until they are closed.
std::size_t SimBus::OpenHandleCount() const { return handles_.size(); }

std::size_t SimBus::OpenHandleCount(const HidDeviceModel& device) const {
  return static_cast<std::size_t>(
      std::count_if(handles_.begin(), handles_.end(),
                    [&device](const auto& entry) { return entry.second.device == &device; }));
}

bool SimBus::AllHandlesClosedOnce() const {
  // No comparison with opened_ is needed: Close is the one place that takes a handle out of the
  // map, so an empty map means each was closed.
  return OpenHandleCount() == 0 && doubleCloses_ == 0 && invalidCloses_ == 0;
}

bool SimBus::InterfacesMayHaveChanged() {
  return SearchWalkDue(SearchWalkSignals{
      signalsPlugEvents_, plugEventSinceEnumeration_, familyCallFailed_, false,
      std::chrono::milliseconds(clock_.NowMs() - lastEnumerationMs_)});
}

// Returning false lets callers fail and note it in one statement. A dead handle arrives here as
// nullptr and is not noted.
bool SimBus::Failed(const HidDeviceModel* device) {
  if (device != nullptr &&
      family::BelongsToFamily(device->Identity().vendorId, device->Identity().productId)) {
    familyCallFailed_ = true;
  }
  return false;
}

std::vector<std::string> SimBus::PresentInterfaces() {
  ++enumerations_;
  // The signals are cleared before the failure switch is looked at, so an enumeration made to fail
  // still counts and starts a new period for InterfacesMayHaveChanged.
  plugEventSinceEnumeration_ = false;
  familyCallFailed_ = false;
  lastEnumerationMs_ = clock_.NowMs();
  openFailures_.clear();
  std::vector<std::string> paths;
  if (enumerationFails_) return paths;
  for (const Slot& slot : slots_) {
    if (slot.plugged) paths.push_back(slot.path);
  }
  return paths;
}

Handle SimBus::Open(const std::string& path, bool overlapped) {
  const auto slot = std::find_if(slots_.begin(), slots_.end(), [&path](const Slot& s) {
    return s.plugged && !path.empty() && s.path == path;
  });
  // The end test must come first, because the fault checks dereference the slot. An unknown path
  // adds to failedOpens_ but leaves no OpenFailure, as there is no device to describe.
  if (slot == slots_.end() || slot->device->Faults().openFails ||
      (overlapped && slot->device->Faults().overlappedOpenFails)) {
    ++failedOpens_;
    if (slot != slots_.end()) {
      NoteOpenFailure(*slot);
      Failed(slot->device.get());
    }
    return kClosedHandle;
  }
  // A path that opens now drops its earlier failure, so the list names paths whose latest try
  // failed.
  std::erase_if(openFailures_, [&path](const OpenFailure& f) { return f.path == path; });
  const Handle handle = nextHandle_++;
  handles_[handle] = OpenHandle{slot->device.get(), overlapped, false};
  ++opened_;
  slot->device->HandleOpened(handle);
  return handle;
}

void SimBus::NoteOpenFailure(const Slot& slot) {
  // Replaces the path's older entry, so repeated failures leave one entry with the latest error.
  std::erase_if(openFailures_, [&slot](const OpenFailure& f) { return f.path == slot.path; });
  const DeviceIdentity& identity = slot.device->Identity();
  openFailures_.push_back(OpenFailure{slot.path, identity.vendorId, identity.productId,
                                      slot.device->Faults().openError});
}

std::vector<OpenFailure> SimBus::OpenFailures() const { return openFailures_; }

HidDeviceModel* SimBus::Live(Handle handle, Use use) {
  const auto it = handles_.find(handle);
  if (it == handles_.end() || it->second.gone) return nullptr;
  // Misuse is counted before the caller looks at the device's faults, so a call that then fails
  // still counts; one on an unplugged handle does not.
  if (it->second.overlapped && use != Use::StringQuery) ++overlappedMisuse_;
  return it->second.device;
}

bool SimBus::GetAttributes(Handle handle, HidAttributes& attributes) {
  HidDeviceModel* device = Live(handle, Use::Other);
  if (device == nullptr || device->Faults().attributesFail) return Failed(device);
  attributes.VendorID = device->Identity().vendorId;
  attributes.ProductID = device->Identity().productId;
  attributes.VersionNumber = device->Identity().releaseNumber;
  return true;
}

bool SimBus::GetSerialNumberString(Handle handle, std::span<uint8_t> buffer) {
  HidDeviceModel* device = Live(handle, Use::Other);
  if (device == nullptr || device->Faults().serialFails) return Failed(device);
  WriteUtf16Le(device->Identity().serial, buffer);
  return true;
}

bool SimBus::GetManufacturerString(Handle handle, std::span<uint8_t> buffer) {
  HidDeviceModel* device = Live(handle, Use::StringQuery);
  if (device == nullptr || device->Faults().manufacturerFails) return Failed(device);
  WriteUtf16Le(device->Identity().manufacturer, buffer);
  return true;
}

bool SimBus::GetProductString(Handle handle, std::span<uint8_t> buffer) {
  HidDeviceModel* device = Live(handle, Use::StringQuery);
  if (device == nullptr || device->Faults().productFails) return Failed(device);
  WriteUtf16Le(device->Identity().product, buffer);
  return true;
}

bool SimBus::GetCapabilities(Handle handle, HidCapabilities& caps) {
  HidDeviceModel* device = Live(handle, Use::Other);
  if (device == nullptr || device->Faults().capabilitiesFail) return false;
  caps = device->Capabilities();
  return true;
}

bool SimBus::GetFeature(Handle handle, std::span<uint8_t> buffer) {
  HidDeviceModel* device = Live(handle, Use::Other);
  return device != nullptr && device->GetFeature(buffer);
}

bool SimBus::SetFeature(Handle handle, std::span<const uint8_t> report) {
  HidDeviceModel* device = Live(handle, Use::Other);
  if (device == nullptr || device->Faults().setFeatureFails) return false;
  const bool accepted = device->SetFeature(report);
  // A command may make the device answer before its next idle report.
  ArmReadyTimers(*device);
  return accepted;
}

int SimBus::InputReadyDescriptor(Handle handle) {
  const auto it = handles_.find(handle);
  // Time 0 serves as a probe: an empty answer means that the kernel cannot follow this clock and
  // no timer could be set.
  if (it == handles_.end() || !clock_.MonotonicAt(0)) return -1;
  OpenHandle& open = it->second;
  // Later calls return the same descriptor. The bus owns it and closes it, so the caller must not.
  // If creation failed the field stays -1 and the next call tries again.
  if (open.readyTimer < 0) {
    open.readyTimer = ::timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
    ArmReadyTimer(handle, open);
  }
  return open.readyTimer;
}

void SimBus::ArmReadyTimer(Handle handle, OpenHandle& open) {
  if (open.readyTimer < 0) return;
  // Setting the timer also clears a fired one: the descriptor stays readable only once it fires.
  const bool now = open.gone || open.device->QueuedReports(handle) > 0;
  const int64_t dueMs = now ? clock_.NowMs() : open.device->NextInputReportMs();
  itimerspec when{};
  // The zeroed value disarms the timer, which is what a device with no coming report needs. The
  // interval stays zero too, so the timer fires once per arming.
  if (dueMs != kNeverMs) {
    const auto at = *clock_.MonotonicAt(dueMs);
    // An instant of 5,250,000,000 ns becomes 5 s and 250,000,000 ns. An absolute time already past
    // fires at once, which is how queued reports and unplugged handles wake a waiter.
    when.it_value.tv_sec = static_cast<time_t>(at.count() / 1'000'000'000);
    when.it_value.tv_nsec = static_cast<long>(at.count() % 1'000'000'000);
  }
  ::timerfd_settime(open.readyTimer, TFD_TIMER_ABSTIME, &when, nullptr);
}

void SimBus::ArmReadyTimers(const HidDeviceModel& device) {
  for (auto& [handle, open] : handles_) {
    if (open.device == &device) ArmReadyTimer(handle, open);
  }
}

bool SimBus::Read(Handle handle, std::span<uint8_t> buffer, uint32_t& bytesRead) {
  bytesRead = 0;
  HidDeviceModel* device = Live(handle, Use::Other);
  if (device == nullptr || device->Faults().readFails) return Failed(device);
  std::size_t taken = device->TakeInputReports(handle, buffer);
  // An empty buffer can take nothing, so it returns at once with 0 bytes instead of waiting.
  if (taken == 0 && !buffer.empty()) {
    // Wait for the first report as the driver would; a virtual clock cannot move meanwhile.
    const int64_t deadline = clock_.NowMs() + kReadWaitMs;
    // With the clock at 100 and a report due at 112 this waits until 112; with one due at 500 it
    // gives up at 120, and the read succeeds with 0 bytes.
    clock_.WaitUntil(std::min(deadline, device->NextInputReportMs()));
    taken = device->TakeInputReports(handle, buffer);
  }
  bytesRead = static_cast<uint32_t>(taken);
  // Without this a fired timer would stay readable after its reports were taken, and a polling
  // caller would spin. If reports are left over it fires again at once.
  ArmReadyTimer(handle, handles_.at(handle));
  return true;
}

bool SimBus::ReadQueued(Handle handle, std::span<uint8_t> buffer, uint32_t& bytesRead) {
  bytesRead = 0;
  HidDeviceModel* device = Live(handle, Use::Other);
  if (device == nullptr || device->Faults().readFails) return Failed(device);
  // Does not wait, but TakeInputReports first produces the reports due by now, so these are
  // included.
  bytesRead = static_cast<uint32_t>(device->TakeInputReports(handle, buffer));
  return true;
}

bool SimBus::Close(Handle handle) {
  const auto it = handles_.find(handle);
  if (it == handles_.end()) {
    // After handles 3 and 4 were issued nextHandle_ is 5: closing 3 a second time is a double
    // close, while 5 or -1 was never issued.
    if (handle >= kFirstHandle && handle < nextHandle_) {
      ++doubleCloses_;
    } else {
      ++invalidCloses_;
    }
    return false;
  }
  ++closes_;
  // Unplug already told the device about a gone handle.
  if (!it->second.gone) it->second.device->HandleClosed(handle);
  if (it->second.readyTimer >= 0) ::close(it->second.readyTimer);
  handles_.erase(it);
  return true;
}

}  // namespace qtx::sim
