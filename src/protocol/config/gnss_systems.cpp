// The exclusion rule of the GNSS selection as plain functions of the mask.
#include "config/gnss_systems.h"

namespace qtx {

bool GnssMaskObeysRules(uint8_t mask) {
  const bool pairTogether = (mask & kPairedGnssBits) == kPairedGnssBits;
  return !pairTogether || (mask & kPrimaryGnssBits) == 0;
}

uint8_t ApplyGnssExclusionRules(uint8_t mask) {
  auto selection = static_cast<uint8_t>(mask & kAllGnssBits);
  if (!GnssMaskObeysRules(selection)) selection = static_cast<uint8_t>(selection & ~kGnssBeiDouBit);
  return selection;
}

}  // namespace qtx
