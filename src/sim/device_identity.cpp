// Ready-made identities for the three models of the family.
#include "device_identity.h"

#include <utility>

namespace qtx::sim {

// Fills a default identity with the given IDs and serial, then picks the product string by product
// ID. An unlisted ID is accepted under a generic name; vendor, manufacturer and report lengths
// keep their defaults.
DeviceIdentity DeviceIdentity::ForModel(uint16_t productId, std::u16string serial,
                                        uint16_t releaseNumber) {
  DeviceIdentity identity;
  identity.productId = productId;
  identity.releaseNumber = releaseNumber;
  identity.serial = std::move(serial);
  switch (productId) {
    case family::kProductId7306: identity.product = u"QTX-7306 GPSDO"; break;
    case family::kProductId7308: identity.product = u"QTX-7308 GPSDO"; break;
    case family::kProductId7310: identity.product = u"QTX-7310 GPSDO"; break;
    default: identity.product = u"QTX GPSDO"; break;
  }
  return identity;
}

}  // namespace qtx::sim
