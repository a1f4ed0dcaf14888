// The event timeline of one served device, fed from its reads on the host's UTC clock, with the
// counts the metrics show; each event update goes to the sink (the log and the journal).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <span>
#include <string>

#include "config/config_report.h"
#include "events/clock_timeline.h"
#include "gnss/nav_messages.h"

namespace qtx::ctl {

using EventSink = std::function<void(const events::EventUpdate&)>;

class DeviceEvents {
 public:
  // unixMs reads the host's UTC clock in ms since 1970.
  DeviceEvents(std::string serial, std::function<int64_t()> unixMs,
               events::TimelineOptions options = {});

  void SetSink(EventSink sink) { sink_ = std::move(sink); }
  void SetOptions(events::TimelineOptions options);

  void Attached(const std::string& firmware) { Hand(timeline_.OnAttached(unixMs_(), firmware)); }
  void Detached() { Hand(timeline_.OnDetached(unixMs_())); }
  void Status(uint8_t status) { Hand(timeline_.OnStatusByte(status, unixMs_())); }
  void NavPvt(const qtx::NavPvt& pvt);
  void SettingsRead(const DeviceConfig& config) {
    Hand(timeline_.OnSettingsRead(config, unixMs_()));
  }
  void Tick() { Hand(timeline_.Tick(unixMs_())); }

  // How long the counted signal loss has lasted; 0 while the signal is there.
  double SignalLostSeconds() const;
  // Events started or instant, per kind, since the service started.
  const std::map<events::EventKind, uint64_t>& Totals() const { return totals_; }

 private:
  void Hand(const std::vector<events::EventUpdate>& updates);

  std::string serial_;
  std::function<int64_t()> unixMs_;
  events::ClockTimeline timeline_;
  EventSink sink_;
  std::map<events::EventKind, uint64_t> totals_;
};

}  // namespace qtx::ctl
