// One event update as one line of JSON, as the event log holds it and `events --json` prints it:
// {"serial":"QTX8A10473","event":"signal-lost","phase":"ended","start":"2027-01-03T00:10:00.000Z",
//  "end":"2027-01-03T00:10:30.000Z","duration_s":30,"holdover":true}
// "end" and "duration_s" only once the event ended, "holdover" only for signal-lost, "detail"
// only when not empty.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "events/clock_event.h"

namespace qtx::events {

// Without the line end.
std::string EventJsonLine(const EventUpdate& update);
// nullopt for a line that is not such an object (torn, foreign, or of an unknown kind).
std::optional<EventUpdate> ParseEventJsonLine(std::string_view line);

}  // namespace qtx::events
