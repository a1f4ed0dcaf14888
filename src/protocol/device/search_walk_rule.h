// When a search walks the HID interfaces again instead of trusting the last walk: the one rule
// behind the hidapi backend's answer and the simulated bus's.
#pragma once

#include <chrono>

namespace qtx {

// A walk that left something to try again repeats at the latest after this.
inline constexpr std::chrono::milliseconds kRewalkAfter{2000};

struct SearchWalkSignals {
  bool watching = false;          // plug events are watched at all
  bool eventSinceWalk = false;    // a plug event, or a possible loss of events, since the last walk
  bool familyCallFailed = false;  // since the last walk, a call failed on one of the family's
                                  // interfaces (an open refused, a query unanswered)
  bool eventsMayNotArrive = false;  // the watch may be deaf: plug events, the device manager's
                                    // or the kernel's, need not reach a process in a container
  std::chrono::milliseconds sinceWalk{0};
};

// Without a watch every search walks. With one, a walk finds nothing new unless an event came,
// a family interface may now open or answer, or the watch may be deaf; the last two are tried
// again every kRewalkAfter (for a deaf watch a platform may first look at something cheaper).
constexpr bool SearchWalkDue(const SearchWalkSignals& s) {
  if (!s.watching || s.eventSinceWalk) return true;
  return (s.familyCallFailed || s.eventsMayNotArrive) && s.sinceWalk >= kRewalkAfter;
}

}  // namespace qtx
