// How the HID function answers the control requests that reach its interface through ep0.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace qtx::gadget {

// A setup packet, fields in host byte order.
struct SetupRequest {
  uint8_t requestType = 0;
  uint8_t request = 0;
  uint16_t value = 0;
  uint16_t index = 0;
  uint16_t length = 0;
};

// What the ep0 loop does with one request.
struct ControlAnswer {
  enum class Kind {
    Stall,        // refuse the request
    Send,         // IN data stage: data, at most the request's length
    Receive,      // OUT data stage: read the request's length, then call OnReceived
    Acknowledge,  // no data stage: complete the status stage
  };
  Kind kind = Kind::Stall;
  std::vector<uint8_t> data;
};

// The device's feature reports in the host's layout: report ID first, then the data bytes.
class FeatureReports {
 public:
  virtual ~FeatureReports() = default;
  // report[0] holds the ID asked for; fills the rest. False refuses the request.
  virtual bool GetFeature(std::span<uint8_t> report) = 0;
  virtual void SetFeature(std::span<const uint8_t> report) = 0;
};

class HidControl {
 public:
  // reportDescriptor must outlive the object; featureDataBytes excludes the report-ID byte.
  HidControl(std::span<const uint8_t> reportDescriptor, uint16_t featureDataBytes,
             FeatureReports& device);

  ControlAnswer OnSetup(const SetupRequest& request);
  // The data stage of a request that OnSetup answered with Receive.
  void OnReceived(const SetupRequest& request, std::span<const uint8_t> data);

 private:
  ControlAnswer Standard(const SetupRequest& request) const;
  ControlAnswer Class(const SetupRequest& request);

  std::span<const uint8_t> reportDescriptor_;
  uint16_t featureDataBytes_;
  FeatureReports& device_;
  uint8_t idleRate_ = 0;
};

}  // namespace qtx::gadget
