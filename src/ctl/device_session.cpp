// Opening a device of the family and exchanging its reports.
#include "device_session.h"

#include <algorithm>

#include "device/device_family.h"
#include "device/family_walk.h"

namespace qtx::ctl {

// Holds one open device and moves its reports over a single handle. Open checks in turn that the
// path opens, still belongs to the family and has a feature report length, then reads the labels,
// whose firmware version ReadConfig needs to decode a report. A failing check fills error and
// returns nullptr. ReadConfig and Send share failure_, which holds the outcome of the latest of
// the two.
std::unique_ptr<DeviceSession> DeviceSession::Open(HidPlatform& hid, Sleeper& sleeper,
                                                   const ListedDevice& device, std::string& error) {
  std::unique_ptr<DeviceSession> session(new DeviceSession(hid, device));
  const WalkedInterface opened = OpenInterface(hid, device.path);
  // Stored before the checks, so that the destructor closes the handle on the early returns below.
  session->handle_ = opened.handle;
  session->attributes_ = opened.attributes;
  if (session->handle_ == kClosedHandle) {
    // Listed a moment ago: a replug or another program may hold it now; say what the system said.
    error = OpenFailureReason(hid, device.path);
    return nullptr;
  }
  if (!opened.InFamily()) {
    error = "the device at " + device.path + " is gone or is no longer a device of the family" +
            ReasonSuffix(hid.LastFailure());
    return nullptr;
  }
  if (!hid.GetCapabilities(session->handle_, session->caps_)) {
    error = "cannot read the report lengths of " + device.path + ReasonSuffix(hid.LastFailure());
    return nullptr;
  }
  // A length of 0 would make ReadConfig ask for an empty report.
  if (session->caps_.FeatureReportLength == 0) {
    error = "cannot read the report lengths of " + device.path;
    return nullptr;
  }

  // The strings through a second handle, as the window queries them.
  const Handle strings = hid.Open(device.path, true);
  const DeviceLabels labels = ReadDeviceLabels(hid, sleeper, strings, session->attributes_);
  session->firmware_ = labels.firmware;
  session->manufacturer_ = labels.manufacturer.value_or(QString()).toUtf8().toStdString();
  session->product_ = labels.product.value_or(QString()).toUtf8().toStdString();
  // The second handle ends with this function; the session keeps only the first.
  if (strings != kClosedHandle) hid.Close(strings);
  return session;
}

std::optional<std::string> DeviceSession::UnsupportedFirmwareReason() const {
  if (FirmwareSupported(firmware_.major)) return std::nullopt;
  return "unsupported firmware " + firmware_.text + ": download new software from " +
         family::kMakerSite;
}

std::string ReasonSuffix(const std::string& reason) {
  // "denied" becomes ": denied"; an empty reason adds nothing to the message.
  return reason.empty() ? std::string() : ": " + reason;
}

DeviceSession::~DeviceSession() {
  if (handle_ != kClosedHandle) hid_.Close(handle_);
}

std::optional<DeviceConfig> DeviceSession::ReadConfig() {
  const uint16_t length = caps_.FeatureReportLength;
  // Never smaller than the layout decodes, so a long report cannot overrun it.
  std::vector<uint8_t> report(std::max<std::size_t>(kConfigReportBufferBytes, length), 0);
  // Asks for exactly the length the device states. A shorter report leaves zeros behind it for the
  // decoder; a longer one makes the buffer grow, and only its first kConfigReportBufferBytes are
  // decoded.
  const bool read = hid_.GetFeature(handle_, std::span<uint8_t>(report).first(length));
  failure_ = read ? std::string() : hid_.LastFailure();
  if (!read) return std::nullopt;
  return DecodeConfigReport(std::span<const uint8_t>(report).first(kConfigReportBufferBytes),
                            firmware_.major, firmware_.minor);
}

std::string DeviceSession::ConfigReadFailure() const {
  // Call it right after a failed ReadConfig, since a later Send overwrites failure_.
  return ConfigReadFailureText(caps_.FeatureReportLength, failure_);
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
