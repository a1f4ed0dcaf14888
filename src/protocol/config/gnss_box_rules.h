// The exclusion rules of the five constellation boxes as pure arithmetic on their values: what a
// program that ticks and clears the boxes one after another makes the window send. Every change
// of a box runs its handling, which may clear a partner box (running that one's handling first)
// and ends by sending the whole selection, so one change can send the mask twice.
#pragma once

#include <cstdint>
#include <vector>

namespace qtx {

class GnssBoxRules {
 public:
  explicit GnssBoxRules(uint8_t ticked) : ticked_(ticked) {}

  // The boxes as loading leaves them: GLONASS and BeiDou beside GPS, SBAS or Galileo keep
  // GLONASS only.
  static GnssBoxRules Loaded(uint8_t reportedMask);

  // Ticks or clears the box of bit; nothing happens when it already has that value.
  void Set(uint8_t bit, bool ticked);
  uint8_t Ticked() const { return ticked_; }
  // The masks sent so far, in order.
  const std::vector<uint8_t>& Sent() const { return sent_; }

 private:
  void Handle(uint8_t bit);
  bool PrimaryInUse() const;

  uint8_t ticked_;
  std::vector<uint8_t> sent_;
};

}  // namespace qtx
