/*
 * Converts event kinds and phases to and from their fixed texts, and separates lasting conditions
 * from instant events. Both directions of the kind lookup walk one table, and phase parsing
 * compares against PhaseText, so each text is spelled in one place. Matching is exact, and text
 * that matches nothing gives nullopt.
 */
#include "events/clock_event.h"

namespace qtx::events {

namespace {
struct KindName {
  EventKind kind;
  std::string_view text;
};
// The size follows kAllEventKinds: a kind added there without a row here leaves a zeroed last row,
// whose empty text would parse as DeviceLost.
constexpr std::array<KindName, kAllEventKinds.size()> kKindNames = {{
    {EventKind::DeviceLost, "device-lost"},
    {EventKind::AntennaShorted, "antenna-shorted"},
    {EventKind::SignalLost, "signal-lost"},
    {EventKind::NoFix, "no-fix"},
    {EventKind::Fix2D, "fix-2d"},
    {EventKind::ReceiverSilent, "receiver-silent"},
    {EventKind::SettingsChanged, "settings-changed"},
    {EventKind::FirmwareSeen, "firmware-seen"},
}};
}  // namespace

std::string_view EventKindText(EventKind kind) {
  for (const auto& name : kKindNames)
    if (name.kind == kind) return name.text;
  return "unknown";
}

std::optional<EventKind> EventKindFromText(std::string_view text) {
  for (const auto& name : kKindNames)
    if (name.text == text) return name.kind;
  return std::nullopt;
}

// ClockTimeline keeps a debounced condition for each kind that gives true here, so a new instant
// kind must be excluded in this test.
bool EventKindHasDuration(EventKind kind) {
  return kind != EventKind::SettingsChanged && kind != EventKind::FirmwareSeen;
}

std::string_view PhaseText(EventUpdate::Phase phase) {
  switch (phase) {
    case EventUpdate::Phase::Started: return "started";
    case EventUpdate::Phase::Ended: return "ended";
    case EventUpdate::Phase::Instant: return "instant";
  }
  return "instant";
}

std::optional<EventUpdate::Phase> PhaseFromText(std::string_view text) {
  // A new phase must join this list as well as the switch, or its text will not parse back.
  for (auto phase : {EventUpdate::Phase::Started, EventUpdate::Phase::Ended,
                     EventUpdate::Phase::Instant})
    if (PhaseText(phase) == text) return phase;
  return std::nullopt;
}

}  // namespace qtx::events
