/*
 * Turns a served device's readings into event updates: a reading is stamped with the host's time
 * and given to the timeline, and Hand counts what comes back and forwards it to the sink.
 */
#include "device_events.h"

#include "gnss/nav_messages.h"

namespace qtx::ctl {

DeviceEvents::DeviceEvents(std::string serial, std::function<int64_t()> unixMs,
                           events::TimelineOptions options)
    : serial_(serial), unixMs_(std::move(unixMs)), timeline_(std::move(serial), options) {}

// The new timeline knows nothing of what the old one tracked, while totals_ and sink_ stay.
void DeviceEvents::SetOptions(events::TimelineOptions options) {
  timeline_ = events::ClockTimeline(serial_, options);
}

void DeviceEvents::NavPvt(const qtx::NavPvt& pvt) {
  Hand(timeline_.OnNavPvt(pvt.fixType, pvt.gnssFixOK(), unixMs_()));
}

double DeviceEvents::SignalLostSeconds() const {
  const std::optional<int64_t> since = timeline_.SignalLostSinceMs();
  if (!since) return 0;
  return static_cast<double>(unixMs_() - *since) / 1000.0;
}

void DeviceEvents::Hand(const std::vector<events::EventUpdate>& updates) {
  for (const events::EventUpdate& update : updates) {
    // An ending is not counted, so an event that starts and ends adds one.
    if (update.phase != events::EventUpdate::Phase::Ended) ++totals_[update.event.kind];
    if (sink_) sink_(update);
  }
}

}  // namespace qtx::ctl
