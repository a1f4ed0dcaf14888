// The constellation boxes' rules without the boxes.
#include "config/gnss_box_rules.h"

#include "config/gnss_systems.h"

namespace qtx {

// Keeps GLONASS and BeiDou from staying ticked together beside a primary system. Set updates
// ticked_ and calls Handle, which may call Set for a partner before appending the mask to sent_.
// Loaded applies the rule directly, so loading records no sent mask.
GnssBoxRules GnssBoxRules::Loaded(uint8_t reportedMask) {
  uint8_t ticked = reportedMask & kAllGnssBits;
  if ((ticked & kPrimaryGnssBits) != 0 && (ticked & kGnssGlonassBit) != 0)
    ticked = static_cast<uint8_t>(ticked & ~kGnssBeiDouBit);
  return GnssBoxRules(ticked);
}

bool GnssBoxRules::PrimaryInUse() const { return (ticked_ & kPrimaryGnssBits) != 0; }

void GnssBoxRules::Set(uint8_t bit, bool ticked) {
  // Returning on an unchanged box also ends the recursion between Set and Handle.
  if (((ticked_ & bit) != 0) == ticked) return;
  ticked_ = static_cast<uint8_t>(ticked ? (ticked_ | bit) : (ticked_ & ~bit));
  Handle(bit);
}

void GnssBoxRules::Handle(uint8_t bit) {
  if ((bit & kPairedGnssBits) != 0) {
    const uint8_t partner = bit == kGnssGlonassBit ? kGnssBeiDouBit : kGnssGlonassBit;
    if ((ticked_ & bit) != 0) {
      if (PrimaryInUse()) Set(partner, false);
      if ((ticked_ & partner) != 0) {
        for (const GnssSystemInfo& system : kGnssSystems) {
          if ((system.bit & kPrimaryGnssBits) != 0) Set(system.bit, false);
        }
      }
    }
  } else if (PrimaryInUse()) {
    // If both are ticked when a primary box is added, BeiDou goes and GLONASS stays; the nested
    // call and this one each record the same mask.
    if ((ticked_ & kGnssGlonassBit) != 0) Set(kGnssBeiDouBit, false);
    if ((ticked_ & kGnssBeiDouBit) != 0) Set(kGnssGlonassBit, false);
  }
  sent_.push_back(ticked_);
}

}  // namespace qtx
