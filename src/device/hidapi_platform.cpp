// Maps the HID platform operations onto hidapi calls and keeps the open devices by handle.
#include "device/hidapi_platform.h"

#include <hidapi.h>

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <array>
#include <cwchar>
#include <fstream>
#include <iterator>
#include <optional>

#include "device/hidraw_paths.h"
#include "device/input_report_layout.h"
#include "device/report_descriptor.h"
#include "device/utf16_string.h"

namespace qtx {
namespace {

// Carries out the HID operations through hidapi and keeps each open device under a handle; calls
// with an unknown handle return false. PresentInterfaces must run before Open for a failed opening
// to be noted, because Open writes its error into the enumerated entries that OpenFailures later
// reports. GetCapabilities parses the report descriptor from a file found through the device path,
// and stores the input report length and the use of report IDs with the open device. Read frames
// its reports by these two values and falls back to a default length until they are known.
static_assert(sizeof(wchar_t) == sizeof(char32_t), "hidapi strings are taken as UTF-32");

// Limits how long Read blocks when nothing has arrived; further reports are taken without waiting.
constexpr int kFirstReportWaitMs = 20;
constexpr uint16_t kDefaultInputReportLength = 65;
constexpr std::size_t kMaxDescriptorBytes = 4096;  // the HID core's descriptor limit
constexpr std::size_t kMaxIoctlLength = 16383;     // hidraw's feature ioctls encode 14 bits of length
constexpr std::size_t kMaxStringChars = 256;

std::optional<std::vector<uint8_t>> ReadReportDescriptor(const std::string& devicePath) {
  const auto file = HidrawReportDescriptorPath(devicePath);
  if (!file) return std::nullopt;
  std::ifstream in(*file, std::ios::binary);
  if (!in) return std::nullopt;
  std::vector<uint8_t> bytes(kMaxDescriptorBytes);
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // Asking for 4096 bytes of a shorter file sets the end-of-file and fail bits, which is the
  // normal case here. Only the bad bit means a read error, and gcount tells how many bytes came.
  if (in.bad()) return std::nullopt;
  bytes.resize(static_cast<std::size_t>(in.gcount()));
  return bytes;
}

}  // namespace

void HidapiPlatform::DeviceCloser::operator()(hid_device_* device) const {
  if (device != nullptr) hid_close(device);
}

// When hid_init fails the object still exists, but it lists no interfaces, opens nothing and does
// not call hid_exit.
HidapiPlatform::HidapiPlatform() : initialized_(hid_init() == 0) {}

HidapiPlatform::~HidapiPlatform() {
  devices_.Clear();  // every device closes before the library shuts down
  if (initialized_) hid_exit();
}

std::vector<std::string> HidapiPlatform::PresentInterfaces() {
  if (!initialized_) return {};
  std::vector<std::string> paths;
  std::vector<Enumerated> enumerated;
  hid_device_info* const list = hid_enumerate(0, 0);
  for (const hid_device_info* info = list; info != nullptr; info = info->next) {
    if (info->path == nullptr) continue;
    paths.emplace_back(info->path);
    // The 0 means that no opening of this path has failed. The whole list is replaced below, so
    // errors noted since the previous enumeration are dropped.
    enumerated.push_back(Enumerated{info->path, info->vendor_id, info->product_id, 0});
  }
  // The paths were copied into strings above, so nothing points into the list once it is freed.
  hid_free_enumeration(list);
  enumerated_ = std::move(enumerated);
  // hidapi can list one path several times, once for each usage. Callers get each path once, while
  // enumerated_ keeps the repeats.
  return UniqueInOrder(std::move(paths));
}

Handle HidapiPlatform::Open(const std::string& path, bool /*overlapped*/) {
  if (!initialized_ || path.empty()) return kClosedHandle;
  // The access check names a permission problem before hidapi's own error handling runs.
  const int accessError = access(path.c_str(), R_OK | W_OK) == 0 ? 0 : errno;
  OpenDevice open;
  // Cleared so that an old errno is not taken for the reason of this failure.
  errno = 0;
  open.device.reset(hid_open_path(path.c_str()));
  const int openError = errno;
  // There is no early exit, because repeated entries for the path must all get the same result. A
  // successful opening sets them back to 0.
  for (Enumerated& entry : enumerated_) {
    if (entry.path != path) continue;
    entry.openError = open.device ? 0 : (accessError != 0 ? accessError : openError);
    // An error of 0 would read as no failure. If access passes and hidapi fails without setting
    // errno, the entry gets EIO.
    if (!open.device && entry.openError == 0) entry.openError = EIO;
  }
  if (!open.device) return kClosedHandle;
  open.path = path;
  return devices_.Add(std::move(open));
}

hid_device_* HidapiPlatform::DeviceOf(Handle handle) {
  OpenDevice* const open = devices_.Find(handle);
  return open == nullptr ? nullptr : open->device.get();
}

bool HidapiPlatform::GetAttributes(Handle handle, HidAttributes& attributes) {
  hid_device_* const device = DeviceOf(handle);
  if (device == nullptr) return false;
  // The structure belongs to the open device and must not be freed here.
  const hid_device_info* const info = hid_get_device_info(device);
  if (info == nullptr) return false;
  attributes.VendorID = info->vendor_id;
  attributes.ProductID = info->product_id;
  attributes.VersionNumber = info->release_number;
  return true;
}

bool HidapiPlatform::QueryString(Handle handle, std::span<uint8_t> buffer, StringQuery query) {
  hid_device_* const device = DeviceOf(handle);
  if (device == nullptr || buffer.empty()) return false;
  std::array<wchar_t, kMaxStringChars> wide{};
  if (query(device, wide.data(), wide.size()) != 0) return false;
  // The count stops at the array's end, so a string that fills all 256 places without a terminator
  // is still measured within bounds. An empty string counts as a failure, and the buffer is then
  // left untouched.
  const std::size_t length = wcsnlen(wide.data(), wide.size());
  if (length == 0) return false;
  std::u32string text;
  text.reserve(length);
  std::transform(wide.begin(), wide.begin() + static_cast<std::ptrdiff_t>(length),
                 std::back_inserter(text),
                 [](wchar_t c) { return static_cast<char32_t>(static_cast<uint32_t>(c)); });
  WriteUtf16Le(text, buffer);
  return true;
}

bool HidapiPlatform::GetSerialNumberString(Handle handle, std::span<uint8_t> buffer) {
  return QueryString(handle, buffer, &hid_get_serial_number_string);
}

bool HidapiPlatform::GetManufacturerString(Handle handle, std::span<uint8_t> buffer) {
  return QueryString(handle, buffer, &hid_get_manufacturer_string);
}

bool HidapiPlatform::GetProductString(Handle handle, std::span<uint8_t> buffer) {
  return QueryString(handle, buffer, &hid_get_product_string);
}

bool HidapiPlatform::GetCapabilities(Handle handle, HidCapabilities& caps) {
  OpenDevice* const open = devices_.Find(handle);
  if (open == nullptr) return false;
  const auto descriptor = ReadReportDescriptor(open->path);
  if (!descriptor) return false;
  const auto summary = ParseReportDescriptor(*descriptor);
  if (!summary) return false;

  // Filled apart from caps, so the caller's structure changes only when the descriptor was read
  // and parsed.
  HidCapabilities parsed;
  parsed.Usage = summary->usage;
  parsed.UsagePage = summary->usagePage;
  parsed.InputReportLength = summary->lengths.input;
  parsed.OutputReportLength = summary->lengths.output;
  parsed.FeatureReportLength = summary->lengths.feature;
  parsed.NumberLinkCollectionNodes = summary->collectionCount;
  caps = parsed;

  // Read depends on these two values. Before this call succeeds it assumes 65-byte reports.
  open->inputReportLength = summary->lengths.input;
  open->usesReportIds = summary->usesReportIds;
  return true;
}

bool HidapiPlatform::GetFeature(Handle handle, std::span<uint8_t> buffer) {
  hid_device_* const device = DeviceOf(handle);
  if (device == nullptr || buffer.empty()) return false;
  // Kept aside because the same buffer carries the request and receives the answer.
  const uint8_t reportId = buffer[0];
  // A larger buffer is cut for the request: 20000 bytes are asked for as 16383, and the rest of
  // the buffer is not offered to hidapi.
  const std::size_t length = std::min(buffer.size(), kMaxIoctlLength);
  // hidraw answers with the byte count, report-ID byte included.
  if (hid_get_feature_report(device, buffer.data(), length) < 0) return false;
  // Byte 0 is not written by every kernel driver for unnumbered reports; it is the ID asked for.
  buffer[0] = reportId;
  return true;
}

bool HidapiPlatform::SetFeature(Handle handle, std::span<const uint8_t> report) {
  hid_device_* const device = DeviceOf(handle);
  // An oversized report is refused rather than cut as in GetFeature, since a shortened one would
  // send the device incomplete data.
  if (device == nullptr || report.empty() || report.size() > kMaxIoctlLength) return false;
  return hid_send_feature_report(device, report.data(), report.size()) >= 0;
}

bool HidapiPlatform::Read(Handle handle, std::span<uint8_t> buffer, uint32_t& bytesRead) {
  // Set first, so every failure leaves it at 0. A timeout without a report returns true with 0
  // bytes; false means an unknown handle or an error on the first read.
  bytesRead = 0;
  OpenDevice* const open = devices_.Find(handle);
  if (open == nullptr) return false;
  const InputReportFormat format{
      open->inputReportLength != 0 ? open->inputReportLength : kDefaultInputReportLength,
      open->usesReportIds};
  // A raw report is at most the report length: data and, when numbered, the ID byte.
  std::vector<uint8_t> chunk(format.reportLength);
  InputReportWriter writer(buffer, format);

  int got = hid_read_timeout(open->device.get(), chunk.data(), chunk.size(), kFirstReportWaitMs);
  if (got < 0) return false;
  while (got > 0 && writer.WantsReport()) {
    writer.Append(std::span<const uint8_t>(chunk).first(static_cast<std::size_t>(got)));
    // Tested before the next read, because a report taken from the queue with no room left in the
    // buffer would be lost.
    if (!writer.WantsReport()) break;
    // An error here keeps the reports already taken; the next read reports the loss.
    got = hid_read_timeout(open->device.get(), chunk.data(), chunk.size(), 0);
  }
  bytesRead = static_cast<uint32_t>(writer.BytesWritten());
  return true;
}

std::vector<OpenFailure> HidapiPlatform::OpenFailures() const {
  std::vector<OpenFailure> failures;
  for (const Enumerated& entry : enumerated_) {
    // The enumeration may repeat a path, so a failure is added only if its path is not in the
    // result yet. The order is that of the enumeration.
    const bool listed = std::any_of(failures.begin(), failures.end(),
                                    [&entry](const OpenFailure& f) { return f.path == entry.path; });
    if (entry.openError != 0 && !listed) {
      failures.push_back(OpenFailure{entry.path, entry.vendorId, entry.productId, entry.openError});
    }
  }
  return failures;
}

bool HidapiPlatform::Close(Handle handle) {
  // Take moves the entry out of the table, and the temporary it returns closes the device through
  // DeviceCloser when the statement ends. Closing the same handle again finds nothing and returns
  // false.
  return devices_.Take(handle).has_value();
}

}  // namespace qtx
