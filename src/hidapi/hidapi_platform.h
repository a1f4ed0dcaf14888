// The HID platform on real devices, through hidapi's hidraw backend (Linux).
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "handle_table.h"
#include "hidraw_plug_monitor.h"
#include "input_report_layout.h"
#include "device/hid_platform.h"

struct hid_device_;

namespace qtx {

// One per process: it initialises hidapi on construction and shuts it down on destruction,
// closing every handle still open first.
class HidapiPlatform final : public HidPlatform {
 public:
  HidapiPlatform();
  ~HidapiPlatform() override;
  HidapiPlatform(const HidapiPlatform&) = delete;
  HidapiPlatform& operator=(const HidapiPlatform&) = delete;

  std::vector<std::string> PresentInterfaces() override;
  // Both handles of the window are plain opens of the path; hidraw has no overlapped mode.
  Handle Open(const std::string& path, bool overlapped) override;
  bool GetAttributes(Handle handle, HidAttributes& attributes) override;
  // A device without the string fails the query, as the HID class driver does.
  bool GetSerialNumberString(Handle handle, std::span<uint8_t> buffer) override;
  bool GetManufacturerString(Handle handle, std::span<uint8_t> buffer) override;
  bool GetProductString(Handle handle, std::span<uint8_t> buffer) override;
  // Parses the report descriptor from sysfs; also sets the input layout of later reads.
  bool GetCapabilities(Handle handle, HidCapabilities& caps) override;
  bool GetFeature(Handle handle, std::span<uint8_t> buffer) override;
  bool SetFeature(Handle handle, std::span<const uint8_t> report) override;
  // Input reports come from a read-only descriptor of the node of its own (hidapi offers none to
  // wait on), which InputReadyDescriptor hands out; hidapi keeps the features and strings.
  bool Read(Handle handle, std::span<uint8_t> buffer, uint32_t& bytesRead) override;
  bool ReadQueued(Handle handle, std::span<uint8_t> buffer, uint32_t& bytesRead) override;
  int InputReadyDescriptor(Handle handle) override;
  bool Close(Handle handle) override;
  // After a hidraw plug event; 2 s after the last enumeration only when a call on one of the
  // family's interfaces failed since it, or when the kernel's list of hidraw nodes, read every
  // 2 s, changed (device/search_walk_rule.h, hidraw_plug_monitor.h).
  bool InterfacesMayHaveChanged() override;
  // Starts watching plug events now, before the first enumeration, so the search after it walks
  // only for what came since (otherwise the first search starts the watch and walks once more).
  // Needs a QCoreApplication.
  void WatchPlugEvents();
  // Each call clears it; a failing one names the call and gives hidapi's or errno's reason, and
  // logs it under qtx.device.
  std::string LastFailure() const override { return lastFailure_; }
  std::vector<OpenFailure> OpenFailures() const override;

 private:
  // Read and ReadQueued: waits at most firstWaitMs for the first report.
  bool ReadReports(Handle handle, std::span<uint8_t> buffer, uint32_t& bytesRead, int firstWaitMs);
  struct DeviceCloser {
    void operator()(hid_device_* device) const;
  };
  struct DescriptorCloser {
    void operator()(int* fd) const;
  };
  struct OpenDevice {
    std::unique_ptr<hid_device_, DeviceCloser> device;
    // The node opened for input reports; none when that open failed (hidapi reads then).
    std::unique_ptr<int, DescriptorCloser> input;
    std::string path;
    uint16_t inputReportLength = 0;  // 0 until the capabilities are read
    bool usesReportIds = false;
  };
  using StringQuery = int (*)(hid_device_*, wchar_t*, std::size_t);

  // Starts a call: the reason of an earlier failure no longer applies.
  void BeginCall() { lastFailure_.clear(); }
  // Keeps and logs why call failed; returns false for the caller to return.
  bool Fail(const char* call, const std::string& why);
  // hidapi's reason for the last failure on device (nullptr: of the library's own calls).
  static std::string HidError(hid_device_* device);
  // The open device of handle; nullptr, with the failure kept, for an unknown handle.
  hid_device_* DeviceOf(Handle handle, const char* call);
  OpenDevice* OpenDeviceOf(Handle handle, const char* call);
  bool QueryString(Handle handle, std::span<uint8_t> buffer, StringQuery query, const char* call);
  // Read through the node's own descriptor; false when the device is gone.
  bool ReadDescriptor(OpenDevice& open, InputReportWriter& writer, int waitMs);
  // Notes a failed call on the interface at path when the enumeration lists it as the family's.
  void NoteFailureOn(const std::string& path);

  // The latest enumeration, in its order, with the IDs it read and each path's open error.
  struct Enumerated {
    std::string path;
    uint16_t vendorId = 0;
    uint16_t productId = 0;
    int openError = 0;  // errno of the most recent failed open since the enumeration, or 0
  };

  bool initialized_ = false;
  std::string lastFailure_;
  HandleTable<OpenDevice> devices_;
  // Made at the first search, when the program's event loop exists to watch its socket.
  std::unique_ptr<HidrawPlugMonitor> plugMonitor_;
  std::vector<Enumerated> enumerated_;
  // A call on one of the family's interfaces failed since the latest enumeration.
  bool familyCallFailed_ = false;
};

}  // namespace qtx
