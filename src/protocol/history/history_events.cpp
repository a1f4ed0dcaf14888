/*
 * Feeds the status bits and fix of each timed epoch to the timeline, status first, and applies the
 * returned updates to the kept list. An ending completes its stored event; other updates append
 * one. Beyond the limit the oldest is dropped.
 */
#include "history/history_events.h"

#include "device/input_report_fields.h"
#include "gnss/nav_messages.h"

namespace qtx {

void HistoryEvents::OnEpoch(const NavEpoch& epoch) {
  if (!epoch.utc_valid) return;
  const uint8_t status = static_cast<uint8_t>((epoch.signal_ok ? kStatusSignalOkBit : 0) |
                                              (epoch.antenna_ok ? kStatusAntennaOkBit : 0));
  Take(timeline_.OnStatusByte(status, epoch.utc_unix_ms));
  Take(timeline_.OnNavPvt(epoch.fix_type, epoch.fix_ok, epoch.utc_unix_ms));
}

void HistoryEvents::Take(const std::vector<events::EventUpdate>& updates) {
  for (const events::EventUpdate& update : updates) {
    if (update.phase == events::EventUpdate::Phase::Ended) {
      // Searches from the newest back; an ending whose event was already dropped finds no match
      // and changes nothing.
      for (auto it = events_.rbegin(); it != events_.rend(); ++it) {
        if (it->kind == update.event.kind && it->startMs == update.event.startMs && !it->endMs) {
          it->endMs = update.event.endMs;
          break;
        }
      }
      continue;
    }
    events_.push_back(update.event);
    if (events_.size() > kHistoryEventLimit) events_.erase(events_.begin());
  }
}

}  // namespace qtx
