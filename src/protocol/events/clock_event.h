// What happened to one clock: the kinds of event, one event with its start and end, and the
// texts the log, the journal and the metrics name the kinds by.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qtx::events {

enum class EventKind {
  DeviceLost,       // the device was unplugged or could no longer be read
  AntennaShorted,   // input report status bit: antenna shorted
  SignalLost,       // input report status bit: no GNSS signal (holdover while outputs are on)
  NoFix,            // NAV-PVT: no fix, or dead reckoning only, or gnssFixOK clear
  Fix2D,            // NAV-PVT: a 2D fix only
  ReceiverSilent,   // no NAV-PVT for a few epochs while the device is attached
  SettingsChanged,  // the configuration report differs from the last one read or set
  FirmwareSeen,     // the device was attached with this firmware (first time, or changed)
};

inline constexpr std::array kAllEventKinds = {
    EventKind::DeviceLost,     EventKind::AntennaShorted, EventKind::SignalLost,
    EventKind::NoFix,          EventKind::Fix2D,          EventKind::ReceiverSilent,
    EventKind::SettingsChanged, EventKind::FirmwareSeen};

// "signal-lost"; the same text in the log, the journal's EVENT= and the metrics' kind label.
std::string_view EventKindText(EventKind kind);
std::optional<EventKind> EventKindFromText(std::string_view text);
// Whether the kind has a duration (a condition) or is one instant.
bool EventKindHasDuration(EventKind kind);

struct ClockEvent {
  std::string serial;
  EventKind kind = EventKind::DeviceLost;
  int64_t startMs = 0;             // ms since 1970-01-01 UTC, when the device first showed it
  std::optional<int64_t> endMs;    // nullopt while it lasts
  bool holdover = false;           // SignalLost: the outputs were on, so they ran in holdover
  std::string detail;              // FirmwareSeen: "1.08"; otherwise empty
  std::optional<int64_t> DurationMs() const {
    if (!endMs) return std::nullopt;
    return *endMs - startMs;
  }
  friend bool operator==(const ClockEvent&, const ClockEvent&) = default;
};

// A change the timeline hands out: a condition started or ended, or an instant event.
struct EventUpdate {
  enum class Phase { Started, Ended, Instant };
  Phase phase = Phase::Instant;
  ClockEvent event;
  friend bool operator==(const EventUpdate&, const EventUpdate&) = default;
};

std::string_view PhaseText(EventUpdate::Phase phase);
std::optional<EventUpdate::Phase> PhaseFromText(std::string_view text);

}  // namespace qtx::events
