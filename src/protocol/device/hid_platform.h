// The HID side of the platform: the one seam through which the window reaches devices. The
// command reports of config/feature_report.h leave through SetFeature; the configuration report
// of config/config_report.h arrives through GetFeature.
// The hidapi backend (real devices) and the simulated bus (tests, demo) implement it.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace qtx {

// An opaque handle to an opened HID interface. kClosedHandle marks "not open".
using Handle = std::intptr_t;
inline constexpr Handle kClosedHandle = -1;

// The HID attributes record: Size is set to 12 by the caller before each query.
struct HidAttributes {
  uint32_t Size = 0;
  uint16_t VendorID = 0;
  uint16_t ProductID = 0;
  uint16_t VersionNumber = 0;  // the HID release number (bcdDevice)
};

// The HID capabilities record. The lengths count the report-ID byte, which counts even when
// the device uses no report IDs, as the HID class driver reports them.
struct HidCapabilities {
  uint16_t Usage = 0;
  uint16_t UsagePage = 0;
  uint16_t InputReportLength = 0;
  uint16_t OutputReportLength = 0;
  uint16_t FeatureReportLength = 0;
  uint16_t Reserved[17] = {};
  uint16_t NumberLinkCollectionNodes = 0;
  uint16_t NumberInputButtonCaps = 0;
  uint16_t NumberInputValueCaps = 0;
  uint16_t NumberInputDataIndices = 0;
  uint16_t NumberOutputButtonCaps = 0;
  uint16_t NumberOutputValueCaps = 0;
  uint16_t NumberOutputDataIndices = 0;
  uint16_t NumberFeatureButtonCaps = 0;
  uint16_t NumberFeatureValueCaps = 0;
  uint16_t NumberFeatureDataIndices = 0;
};

// An interface that the latest enumeration listed but that could not be opened, with the IDs
// the enumeration read for it from the system (no open needed) and the open's errno value.
struct OpenFailure {
  std::string path;
  uint16_t vendorId = 0;
  uint16_t productId = 0;
  int error = 0;

  bool operator==(const OpenFailure&) const = default;
};

class HidPlatform {
 public:
  virtual ~HidPlatform() = default;

  // The device paths of every HID interface present now, of every vendor, in the platform's
  // enumeration order. An empty list when the platform cannot enumerate.
  virtual std::vector<std::string> PresentInterfaces() = 0;

  // Opens path for reading and writing, shared. overlapped marks the second handle that is
  // used only for the manufacturer and product string queries. kClosedHandle on failure;
  // every query on a failed handle fails.
  virtual Handle Open(const std::string& path, bool overlapped) = 0;

  // Fills VendorID, ProductID and VersionNumber of the opened device. On failure the record
  // is left as the caller prepared it (IDs 0). Returns true on success.
  virtual bool GetAttributes(Handle handle, HidAttributes& attributes) = 0;

  // String queries: write the device's string as UTF-16LE into buffer (its size is the length
  // the caller allows, 100 bytes), zero-terminated when it fits; bytes past the string are left
  // as they were. Return true on success.
  virtual bool GetSerialNumberString(Handle handle, std::span<uint8_t> buffer) = 0;
  virtual bool GetManufacturerString(Handle handle, std::span<uint8_t> buffer) = 0;
  virtual bool GetProductString(Handle handle, std::span<uint8_t> buffer) = 0;

  // Fills the capabilities of the opened device (the report lengths, report-ID byte included).
  // Returns true on success; on failure caps is left unchanged.
  virtual bool GetCapabilities(Handle handle, HidCapabilities& caps) = 0;

  // Get-feature: buffer[0] holds the report ID (0) on entry; buffer.size() is the length asked
  // for (FeatureReportLength). On success the report is in buffer, report-ID byte first.
  virtual bool GetFeature(Handle handle, std::span<uint8_t> buffer) = 0;

  // Set-feature: report[0] is the report ID (0), followed by the report's data bytes.
  virtual bool SetFeature(Handle handle, std::span<const uint8_t> report) = 0;

  // Reads input reports into buffer (buffer.size() bytes at most). Waits at most 20 ms for the
  // first report (a read that times out succeeds with bytesRead = 0), then takes every further
  // report already queued that fits. Each report is laid out whole, InputReportLength bytes with
  // the report-ID byte in front. Returns false when the device is gone.
  virtual bool Read(Handle handle, std::span<uint8_t> buffer, uint32_t& bytesRead) = 0;
  // Read without the wait: takes the reports already queued, none (bytesRead = 0) when nothing
  // is, so a caller reading several devices in turn never waits on one of them.
  virtual bool ReadQueued(Handle handle, std::span<uint8_t> buffer, uint32_t& bytesRead) = 0;

  // A descriptor that polls readable (POLLIN) when a Read of handle would return without waiting:
  // an input report is queued, or the device is gone. A long-running reader waits on it instead
  // of reading on a timer, and takes the moment that Read returns as the reports' arrival.
  // -1 when the platform offers none (the caller reads on a timer then). Owned by the platform,
  // valid until handle is closed; the caller only polls it.
  virtual int InputReadyDescriptor(Handle /*handle*/) { return -1; }

  // Whether a search should walk the interfaces again: an interface may have come or gone since
  // the last PresentInterfaces (the platform saw a plug event), or 2 s have passed since it, so
  // a missed event or an interface that could not be opened is tried again. A platform that
  // cannot tell says yes every time.
  virtual bool InterfacesMayHaveChanged() { return true; }

  // Releases the handle. Returns true on success.
  virtual bool Close(Handle handle) = 0;

  // Why the most recent call failed, in the library's or the system's words; empty when that
  // call succeeded or the platform keeps no reasons.
  virtual std::string LastFailure() const { return {}; }

  // The interfaces of the latest PresentInterfaces whose most recent Open failed, in the
  // enumeration's order. A platform that cannot tell lists none.
  virtual std::vector<OpenFailure> OpenFailures() const { return {}; }
};

}  // namespace qtx
