// What a simulated HID device says about itself, and the faults a test can make it show.
#pragma once

#include <cstdint>
#include <string>

#include "device/device_family.h"

namespace qtx::sim {

struct DeviceIdentity {
  uint16_t vendorId = family::kVendorId;
  uint16_t productId = family::kProductId7308;
  uint16_t releaseNumber = 0x0108;  // firmware 1.08
  std::u16string serial = u"QTX00001";
  std::u16string manufacturer = u"QTX Clocks";
  std::u16string product = u"QTX-7308 GPSDO";
  uint16_t inputReportLength = 65;    // report-ID byte included
  uint16_t featureReportLength = 65;  // report-ID byte included

  // A device of the family: the model's product string and the given serial and firmware.
  static DeviceIdentity ForModel(uint16_t productId, std::u16string serial,
                                 uint16_t releaseNumber = 0x0108);
};

// Operations that fail on this device while the flag is set. A failed operation changes nothing
// and records nothing, except that a failed get-feature request still counts as a request.
struct DeviceFaults {
  bool openFails = false;            // every open, of either kind
  int openError = 13;                // the errno value a failed open reports (EACCES)
  bool overlappedOpenFails = false;  // the string-query handle only
  bool attributesFail = false;
  bool serialFails = false;
  bool manufacturerFails = false;
  bool productFails = false;
  bool capabilitiesFail = false;
  bool getFeatureFails = false;
  bool setFeatureFails = false;
  bool readFails = false;
};

}  // namespace qtx::sim
