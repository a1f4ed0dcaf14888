// Opening a device of the family and exchanging its reports.
#include "device_session.h"

#include <algorithm>
#include <array>

#include "device/device_family.h"
#include "device/device_string_text.h"
#include "device/sleeper.h"

namespace qtx::ctl {

namespace {

// Zero-filled and shared by the string queries, as loading reads them.
std::string QueryText(bool ok, const std::array<uint8_t, kStringBufferSize>& buffer) {
  return ok ? DeviceStringText(buffer).toUtf8().toStdString() : std::string();
}

}  // namespace

std::unique_ptr<DeviceSession> DeviceSession::Open(HidPlatform& hid, Sleeper& sleeper,
                                                   const ListedDevice& device, std::string& error) {
  std::unique_ptr<DeviceSession> session(new DeviceSession(hid, device));
  session->handle_ = hid.Open(device.path, false);
  if (session->handle_ == kClosedHandle) {
    // Listed a moment ago: a replug or another program may hold it now; say what the system said.
    error = OpenFailureReason(hid, device.path);
    return nullptr;
  }
  session->attributes_.Size = 12;
  if (!hid.GetAttributes(session->handle_, session->attributes_) ||
      !family::BelongsToFamily(session->attributes_.VendorID, session->attributes_.ProductID)) {
    error = "the device at " + device.path + " is gone or is no longer a device of the family";
    return nullptr;
  }
  if (!hid.GetCapabilities(session->handle_, session->caps_) ||
      session->caps_.FeatureReportLength == 0) {
    error = "cannot read the report lengths of " + device.path;
    return nullptr;
  }
  session->firmware_ = FirmwareVersionFromRelease(session->attributes_.VersionNumber);

  // The strings through a second handle, as the window queries them.
  const Handle strings = hid.Open(device.path, true);
  std::array<uint8_t, kStringBufferSize> buffer{};
  const std::span<uint8_t> query = std::span<uint8_t>(buffer).first(kStringQueryLength);
  session->manufacturer_ = QueryText(hid.GetManufacturerString(strings, query), buffer);
  sleeper.Sleep(family::kRequestPauseMs);
  buffer.fill(0);
  session->product_ = QueryText(hid.GetProductString(strings, query), buffer);
  sleeper.Sleep(family::kRequestPauseMs);
  if (strings != kClosedHandle) hid.Close(strings);
  return session;
}

std::optional<std::string> DeviceSession::UnsupportedFirmwareReason() const {
  if (FirmwareSupported(firmware_.major)) return std::nullopt;
  return "unsupported firmware " + firmware_.text + ": download new software from " +
         family::kMakerSite;
}

std::string ReasonSuffix(const std::string& reason) {
  return reason.empty() ? std::string() : ": " + reason;
}

DeviceSession::~DeviceSession() {
  if (handle_ != kClosedHandle) hid_.Close(handle_);
}

std::optional<DeviceConfig> DeviceSession::ReadConfig() {
  const uint16_t length = caps_.FeatureReportLength;
  // Never smaller than the layout decodes, so a long report cannot overrun it.
  std::vector<uint8_t> report(std::max<std::size_t>(kConfigReportBufferBytes, length), 0);
  const bool read = hid_.GetFeature(handle_, std::span<uint8_t>(report).first(length));
  failure_ = read ? std::string() : hid_.LastFailure();
  if (!read) return std::nullopt;
  return DecodeConfigReport(std::span<const uint8_t>(report).first(kConfigReportBufferBytes),
                            firmware_.major, firmware_.minor);
}

bool DeviceSession::Send(std::span<const uint8_t> report) {
  const bool sent = hid_.SetFeature(handle_, report);
  failure_ = sent ? std::string() : hid_.LastFailure();
  return sent;
}

bool DeviceSession::ReadInput(std::vector<uint8_t>& buffer, uint32_t& bytesRead) {
  return hid_.Read(handle_, buffer, bytesRead);
}

}  // namespace qtx::ctl
