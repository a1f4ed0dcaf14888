// Maps the HID class and descriptor requests onto the device's feature reports and descriptors.
#include "hid_control.h"

#include <algorithm>

#include "ffs_descriptors.h"

namespace qtx::gadget {
namespace {

constexpr uint8_t kDirectionIn = 0x80;
constexpr uint8_t kTypeMask = 0x60;
constexpr uint8_t kTypeStandard = 0x00;
constexpr uint8_t kTypeClass = 0x20;

constexpr uint8_t kGetDescriptor = 0x06;

constexpr uint8_t kGetReport = 0x01;
constexpr uint8_t kGetIdle = 0x02;
constexpr uint8_t kSetReport = 0x09;
constexpr uint8_t kSetIdle = 0x0A;

constexpr uint8_t kFeatureReportType = 3;

bool IsIn(const SetupRequest& r) { return (r.requestType & kDirectionIn) != 0; }

ControlAnswer Send(std::vector<uint8_t> data, uint16_t length) {
  if (data.size() > length) data.resize(length);
  return {ControlAnswer::Kind::Send, std::move(data)};
}

ControlAnswer Stall() { return {}; }

}  // namespace

HidControl::HidControl(std::span<const uint8_t> reportDescriptor, uint16_t featureDataBytes,
                       FeatureReports& device)
    : reportDescriptor_(reportDescriptor), featureDataBytes_(featureDataBytes), device_(device) {}

ControlAnswer HidControl::OnSetup(const SetupRequest& request) {
  switch (request.requestType & kTypeMask) {
    case kTypeStandard: return Standard(request);
    case kTypeClass: return Class(request);
    default: return Stall();
  }
}

ControlAnswer HidControl::Standard(const SetupRequest& request) const {
  if (request.request != kGetDescriptor || !IsIn(request)) return Stall();
  switch (request.value >> 8) {
    case kHidReportDescriptorType:
      return Send({reportDescriptor_.begin(), reportDescriptor_.end()}, request.length);
    case kHidClassDescriptorType:
      return Send(HidClassDescriptor(reportDescriptor_.size()), request.length);
    default:
      return Stall();
  }
}

ControlAnswer HidControl::Class(const SetupRequest& request) {
  const uint8_t reportType = static_cast<uint8_t>(request.value >> 8);
  const uint8_t reportId = static_cast<uint8_t>(request.value);
  switch (request.request) {
    case kSetIdle:
      if (IsIn(request) || request.length != 0) return Stall();
      idleRate_ = reportType;
      return {ControlAnswer::Kind::Acknowledge, {}};
    case kGetIdle:
      if (!IsIn(request)) return Stall();
      return Send({idleRate_}, request.length);
    case kGetReport: {
      if (!IsIn(request) || reportType != kFeatureReportType) return Stall();
      std::vector<uint8_t> report(std::size_t{featureDataBytes_} + 1, 0);
      report[0] = reportId;
      if (!device_.GetFeature(report)) return Stall();
      // Without report IDs the report ID byte is not on the wire.
      const std::size_t skip = reportId == 0 ? 1 : 0;
      return Send({report.begin() + static_cast<std::ptrdiff_t>(skip), report.end()}, request.length);
    }
    case kSetReport:
      if (IsIn(request) || reportType != kFeatureReportType || request.length == 0) return Stall();
      return {ControlAnswer::Kind::Receive, {}};
    default:
      return Stall();
  }
}

void HidControl::OnReceived(const SetupRequest& request, std::span<const uint8_t> data) {
  // The device sees the host's layout: the report ID from the request, then what arrived.
  std::vector<uint8_t> report;
  report.reserve(data.size() + 1);
  report.push_back(static_cast<uint8_t>(request.value));
  report.insert(report.end(), data.begin(), data.end());
  device_.SetFeature(report);
}

}  // namespace qtx::gadget
