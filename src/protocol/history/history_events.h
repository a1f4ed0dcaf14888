// The events of one device as its history saw them, on the epochs' UTC time: the timeline fed
// with each epoch's status bits and fix, its started events kept (the latest kHistoryEventLimit)
// and completed as they end.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "events/clock_timeline.h"

namespace qtx {

struct NavEpoch;

inline constexpr std::size_t kHistoryEventLimit = 500;

class HistoryEvents {
 public:
  explicit HistoryEvents(std::string serial) : timeline_(std::move(serial)) {}

  // An epoch with a valid UTC time goes in; one without has no place on the time axis.
  void OnEpoch(const NavEpoch& epoch);
  // Oldest first; an event still lasting has no end.
  const std::vector<events::ClockEvent>& Events() const { return events_; }

 private:
  void Take(const std::vector<events::EventUpdate>& updates);

  events::ClockTimeline timeline_;
  std::vector<events::ClockEvent> events_;
};

}  // namespace qtx
