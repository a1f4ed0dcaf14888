// The device family's identity and the maker's addresses. These are the values to set for the
// actual hardware: the USB vendor ID, the three product IDs and the web-site address.
#pragma once

#include <cstdint>

namespace qtx::family {

inline constexpr uint16_t kVendorId = 0x1209;
inline constexpr uint16_t kProductId7306 = 0x7306;  // two outputs
inline constexpr uint16_t kProductId7308 = 0x7308;  // two outputs
inline constexpr uint16_t kProductId7310 = 0x7310;  // OUT1 only
inline constexpr uint16_t kSingleOutputProductId = kProductId7310;
inline constexpr uint16_t kProductIds[] = {kProductId7306, kProductId7308, kProductId7310};
// The device's time between two requests while its settings and identity are read.
inline constexpr int kRequestPauseMs = 5;

inline constexpr char kMakerSite[] = "https://www.qtx-clocks.example";
inline constexpr char kMapServiceHost[] = "https://www.google.com";

// The model's name as printed on the device, "QTX-7308"; nullptr for a product outside the family.
constexpr const char* ModelName(uint16_t productId) {
  switch (productId) {
    case kProductId7306: return "QTX-7306";
    case kProductId7308: return "QTX-7308";
    case kProductId7310: return "QTX-7310";
    default: return nullptr;
  }
}

constexpr bool BelongsToFamily(uint16_t vendorId, uint16_t productId) {
  if (vendorId != kVendorId) return false;
  for (uint16_t id : kProductIds) {
    if (id == productId) return true;
  }
  return false;
}

}  // namespace qtx::family
