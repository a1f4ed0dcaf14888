// Keeping and recording one device's epochs.
#include "history/device_history.h"

#include "gnss/nav_messages.h"

namespace qtx {

bool DeviceHistory::Add(const NavEpoch& epoch) {
  if (const auto sample = HistorySampleFrom(epoch)) samples_.Add(*sample);
  events_.OnEpoch(epoch);
  // The recording takes every epoch, also those without a valid time (their UTC cell is empty).
  return recorder_.Record(epoch);
}

}  // namespace qtx
