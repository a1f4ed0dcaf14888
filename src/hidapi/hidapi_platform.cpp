// Maps the HID platform operations onto hidapi calls and keeps the open devices by handle. The
// input reports come from the hidraw node and go, whole and in order, into the caller's buffer:
// the window's poll loop, the service's read loop, the command line's NAV stream. A command
// report from SetFeature goes to hidraw's set-feature ioctl as it is, byte 0 the report ID.
#include "hidapi_platform.h"

#include <hidapi.h>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <QString>
#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <cwchar>
#include <fstream>
#include <iterator>
#include <optional>

#include "hidraw_paths.h"
#include "input_report_layout.h"
#include "report_descriptor.h"
#include "base/log_categories.h"
#include "device/device_family.h"
#include "device/utf16_string.h"

namespace qtx {
namespace {

static_assert(sizeof(wchar_t) == sizeof(char32_t), "hidapi strings are taken as UTF-32");

constexpr int kFirstReportWaitMs = 20;
constexpr uint16_t kDefaultInputReportLength = 65;
constexpr std::size_t kMaxDescriptorBytes = 4096;  // the HID core's descriptor limit
constexpr std::size_t kMaxIoctlLength = 16383;     // hidraw's feature ioctls encode 14 bits of length
constexpr std::size_t kMaxStringChars = 256;

// The descriptor's bytes from sysfs; nothing, with why set, when they cannot be read.
std::optional<std::vector<uint8_t>> ReadReportDescriptor(const std::string& devicePath,
                                                         std::string& why) {
  const auto file = HidrawReportDescriptorPath(devicePath);
  if (!file) {
    why = "no report descriptor file for " + devicePath;
    return std::nullopt;
  }
  errno = 0;
  std::ifstream in(*file, std::ios::binary);
  if (!in) {
    why = *file + ": " + std::strerror(errno);
    return std::nullopt;
  }
  std::vector<uint8_t> bytes(kMaxDescriptorBytes);
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (in.bad()) {
    why = *file + ": " + std::strerror(errno);
    return std::nullopt;
  }
  bytes.resize(static_cast<std::size_t>(in.gcount()));
  return bytes;
}

}  // namespace

void HidapiPlatform::DeviceCloser::operator()(hid_device_* device) const {
  if (device != nullptr) hid_close(device);
}

void HidapiPlatform::DescriptorCloser::operator()(int* fd) const {
  if (fd == nullptr) return;
  ::close(*fd);
  delete fd;
}

HidapiPlatform::HidapiPlatform() : initialized_(hid_init() == 0) {
  if (!initialized_) Fail("hid_init", HidError(nullptr));
}

HidapiPlatform::~HidapiPlatform() {
  devices_.Clear();  // every device closes before the library shuts down
  if (initialized_) hid_exit();
}

bool HidapiPlatform::Fail(const char* call, const std::string& why) {
  lastFailure_ = std::string(call) + ": " + why;
  qCDebug(lcDevice).noquote() << QString::fromStdString(lastFailure_);
  return false;
}

std::string HidapiPlatform::HidError(hid_device_* device) {
  const wchar_t* const text = hid_error(device);
  if (text == nullptr) return "no reason given";
  return QString::fromWCharArray(text).toStdString();
}

void HidapiPlatform::WatchPlugEvents() {
  if (plugMonitor_ == nullptr) plugMonitor_ = std::make_unique<HidrawPlugMonitor>();
}

bool HidapiPlatform::InterfacesMayHaveChanged() {
  WatchPlugEvents();
  return plugMonitor_->WalkDue(familyCallFailed_);
}

void HidapiPlatform::NoteFailureOn(const std::string& path) {
  for (const Enumerated& entry : enumerated_) {
    if (entry.path == path && family::BelongsToFamily(entry.vendorId, entry.productId)) {
      familyCallFailed_ = true;
    }
  }
}

std::vector<std::string> HidapiPlatform::PresentInterfaces() {
  if (plugMonitor_ != nullptr) plugMonitor_->Enumerated();
  familyCallFailed_ = false;
  BeginCall();
  if (!initialized_) {
    Fail("hid_enumerate", "hidapi could not be initialised");
    return {};
  }
  std::vector<std::string> paths;
  std::vector<Enumerated> enumerated;
  hid_device_info* const list = hid_enumerate(0, 0);
  for (const hid_device_info* info = list; info != nullptr; info = info->next) {
    if (info->path == nullptr) continue;
    paths.emplace_back(info->path);
    enumerated.push_back(Enumerated{info->path, info->vendor_id, info->product_id, 0});
  }
  hid_free_enumeration(list);
  enumerated_ = std::move(enumerated);
  return UniqueInOrder(std::move(paths));
}

Handle HidapiPlatform::Open(const std::string& path, bool /*overlapped*/) {
  BeginCall();
  if (!initialized_) {
    Fail("hid_open_path", "hidapi could not be initialised");
    return kClosedHandle;
  }
  if (path.empty()) {
    Fail("hid_open_path", "no path");
    return kClosedHandle;
  }
  // The access check names a permission problem before hidapi's own error handling runs.
  const int accessError = access(path.c_str(), R_OK | W_OK) == 0 ? 0 : errno;
  OpenDevice open;
  errno = 0;
  open.device.reset(hid_open_path(path.c_str()));
  const int openError = errno;
  for (Enumerated& entry : enumerated_) {
    if (entry.path != path) continue;
    entry.openError = open.device ? 0 : (accessError != 0 ? accessError : openError);
    if (!open.device && entry.openError == 0) entry.openError = EIO;
  }
  if (!open.device) {
    NoteFailureOn(path);
    Fail("hid_open_path", path + ": " + HidError(nullptr));
    return kClosedHandle;
  }
  open.path = path;
  // hidraw gives every open of the node its own queue of input reports.
  if (const int input = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC); input >= 0) {
    open.input.reset(new int(input));
  }
  return devices_.Add(std::move(open));
}

HidapiPlatform::OpenDevice* HidapiPlatform::OpenDeviceOf(Handle handle, const char* call) {
  OpenDevice* const open = devices_.Find(handle);
  if (open == nullptr) Fail(call, "no open device has handle " + std::to_string(handle));
  return open;
}

hid_device_* HidapiPlatform::DeviceOf(Handle handle, const char* call) {
  OpenDevice* const open = OpenDeviceOf(handle, call);
  return open == nullptr ? nullptr : open->device.get();
}

bool HidapiPlatform::GetAttributes(Handle handle, HidAttributes& attributes) {
  BeginCall();
  OpenDevice* const open = OpenDeviceOf(handle, "hid_get_device_info");
  if (open == nullptr) return false;
  hid_device_* const device = open->device.get();
  const hid_device_info* const info = hid_get_device_info(device);
  if (info == nullptr) {
    NoteFailureOn(open->path);
    return Fail("hid_get_device_info", HidError(device));
  }
  attributes.VendorID = info->vendor_id;
  attributes.ProductID = info->product_id;
  attributes.VersionNumber = info->release_number;
  return true;
}

bool HidapiPlatform::QueryString(Handle handle, std::span<uint8_t> buffer, StringQuery query,
                                 const char* call) {
  BeginCall();
  OpenDevice* const open = OpenDeviceOf(handle, call);
  if (open == nullptr) return false;
  hid_device_* const device = open->device.get();
  if (buffer.empty()) return Fail(call, "no room for the string");
  std::array<wchar_t, kMaxStringChars> wide{};
  if (query(device, wide.data(), wide.size()) != 0) {
    NoteFailureOn(open->path);
    return Fail(call, HidError(device));
  }
  const std::size_t length = wcsnlen(wide.data(), wide.size());
  if (length == 0) {
    NoteFailureOn(open->path);
    return Fail(call, "the device has no such string");
  }
  std::u32string text;
  text.reserve(length);
  std::transform(wide.begin(), wide.begin() + static_cast<std::ptrdiff_t>(length),
                 std::back_inserter(text),
                 [](wchar_t c) { return static_cast<char32_t>(static_cast<uint32_t>(c)); });
  WriteUtf16Le(text, buffer);
  return true;
}

bool HidapiPlatform::GetSerialNumberString(Handle handle, std::span<uint8_t> buffer) {
  return QueryString(handle, buffer, &hid_get_serial_number_string,
                     "hid_get_serial_number_string");
}

bool HidapiPlatform::GetManufacturerString(Handle handle, std::span<uint8_t> buffer) {
  return QueryString(handle, buffer, &hid_get_manufacturer_string,
                     "hid_get_manufacturer_string");
}

bool HidapiPlatform::GetProductString(Handle handle, std::span<uint8_t> buffer) {
  return QueryString(handle, buffer, &hid_get_product_string, "hid_get_product_string");
}

bool HidapiPlatform::GetCapabilities(Handle handle, HidCapabilities& caps) {
  BeginCall();
  constexpr char kCall[] = "report descriptor";
  OpenDevice* const open = OpenDeviceOf(handle, kCall);
  if (open == nullptr) return false;
  std::string why;
  const auto descriptor = ReadReportDescriptor(open->path, why);
  if (!descriptor) return Fail(kCall, why);
  const auto summary = ParseReportDescriptor(*descriptor);
  if (!summary) return Fail(kCall, open->path + ": the descriptor cannot be parsed");

  HidCapabilities parsed;
  parsed.Usage = summary->usage;
  parsed.UsagePage = summary->usagePage;
  parsed.InputReportLength = summary->lengths.input;
  parsed.OutputReportLength = summary->lengths.output;
  parsed.FeatureReportLength = summary->lengths.feature;
  parsed.NumberLinkCollectionNodes = summary->collectionCount;
  caps = parsed;

  open->inputReportLength = summary->lengths.input;
  open->usesReportIds = summary->usesReportIds;
  return true;
}

bool HidapiPlatform::GetFeature(Handle handle, std::span<uint8_t> buffer) {
  BeginCall();
  constexpr char kCall[] = "hid_get_feature_report";
  hid_device_* const device = DeviceOf(handle, kCall);
  if (device == nullptr) return false;
  if (buffer.empty()) return Fail(kCall, "no room for the report");
  const uint8_t reportId = buffer[0];
  const std::size_t length = std::min(buffer.size(), kMaxIoctlLength);
  // hidraw answers with the byte count, report-ID byte included.
  if (hid_get_feature_report(device, buffer.data(), length) < 0) {
    return Fail(kCall, HidError(device));
  }
  // Byte 0 is not written by every kernel driver for unnumbered reports; it is the ID asked for.
  buffer[0] = reportId;
  return true;
}

bool HidapiPlatform::SetFeature(Handle handle, std::span<const uint8_t> report) {
  BeginCall();
  constexpr char kCall[] = "hid_send_feature_report";
  hid_device_* const device = DeviceOf(handle, kCall);
  if (device == nullptr) return false;
  if (report.empty() || report.size() > kMaxIoctlLength) {
    return Fail(kCall, "a report of " + std::to_string(report.size()) + " bytes cannot be sent");
  }
  if (hid_send_feature_report(device, report.data(), report.size()) < 0) {
    return Fail(kCall, HidError(device));
  }
  return true;
}

bool HidapiPlatform::Read(Handle handle, std::span<uint8_t> buffer, uint32_t& bytesRead) {
  return ReadReports(handle, buffer, bytesRead, kFirstReportWaitMs);
}

bool HidapiPlatform::ReadQueued(Handle handle, std::span<uint8_t> buffer, uint32_t& bytesRead) {
  return ReadReports(handle, buffer, bytesRead, 0);
}

bool HidapiPlatform::ReadReports(Handle handle, std::span<uint8_t> buffer, uint32_t& bytesRead,
                                 int firstWaitMs) {
  BeginCall();
  bytesRead = 0;
  OpenDevice* const open = OpenDeviceOf(handle, "hid_read_timeout");
  if (open == nullptr) return false;
  const InputReportFormat format{
      open->inputReportLength != 0 ? open->inputReportLength : kDefaultInputReportLength,
      open->usesReportIds};
  InputReportWriter writer(buffer, format);
  if (open->input) {
    if (!ReadDescriptor(*open, writer, firstWaitMs)) return false;
    bytesRead = static_cast<uint32_t>(writer.BytesWritten());
    return true;
  }
  // A raw report is at most the report length: data and, when numbered, the ID byte.
  std::vector<uint8_t> chunk(format.reportLength);
  int got = hid_read_timeout(open->device.get(), chunk.data(), chunk.size(), firstWaitMs);
  if (got < 0) {
    // A device still present that failed its read is tried again by the search even without a
    // plug event.
    NoteFailureOn(open->path);
    return Fail("hid_read_timeout", HidError(open->device.get()));
  }
  while (got > 0 && writer.WantsReport()) {
    writer.Append(std::span<const uint8_t>(chunk).first(static_cast<std::size_t>(got)));
    if (!writer.WantsReport()) break;
    // An error here keeps the reports already taken; the next read reports the loss.
    got = hid_read_timeout(open->device.get(), chunk.data(), chunk.size(), 0);
  }
  bytesRead = static_cast<uint32_t>(writer.BytesWritten());
  return true;
}

bool HidapiPlatform::ReadDescriptor(OpenDevice& open, InputReportWriter& writer, int waitMs) {
  const int fd = *open.input;
  pollfd ready{fd, POLLIN, 0};
  const int polled = ::poll(&ready, 1, waitMs);
  if (polled < 0 && errno != EINTR) return Fail("poll", std::strerror(errno));
  // hidraw reports a removed device as an error and hang-up on every descriptor of its node.
  if ((ready.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) {
    NoteFailureOn(open.path);
    return Fail("read", open.path + ": the device is gone");
  }
  std::vector<uint8_t> chunk(writer.ReportLength());
  while (writer.WantsReport()) {
    const ssize_t got = ::read(fd, chunk.data(), chunk.size());
    if (got < 0) {
      if (errno == EAGAIN || errno == EINTR) break;
      if (writer.BytesWritten() > 0) break;  // the reports taken stand; the next read fails
      NoteFailureOn(open.path);
      return Fail("read", open.path + ": " + std::strerror(errno));
    }
    if (got == 0) break;
    writer.Append(std::span<const uint8_t>(chunk).first(static_cast<std::size_t>(got)));
  }
  return true;
}

int HidapiPlatform::InputReadyDescriptor(Handle handle) {
  const OpenDevice* const open = devices_.Find(handle);
  return open != nullptr && open->input ? *open->input : -1;
}

std::vector<OpenFailure> HidapiPlatform::OpenFailures() const {
  std::vector<OpenFailure> failures;
  for (const Enumerated& entry : enumerated_) {
    const bool listed = std::any_of(failures.begin(), failures.end(),
                                    [&entry](const OpenFailure& f) { return f.path == entry.path; });
    if (entry.openError != 0 && !listed) {
      failures.push_back(OpenFailure{entry.path, entry.vendorId, entry.productId, entry.openError});
    }
  }
  return failures;
}

bool HidapiPlatform::Close(Handle handle) {
  BeginCall();
  if (!devices_.Take(handle).has_value()) {
    return Fail("hid_close", "no open device has handle " + std::to_string(handle));
  }
  return true;
}

}  // namespace qtx
