// Fuzzes the reading of the event log: every line of the input goes to the line parser. A line
// it accepts must write back as a line that reads back as the same update, and an instant's
// end is its start.
#include <cstdint>
#include <string_view>

#include "fuzz_check.h"
#include "events/event_json.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  std::size_t begin = 0;
  while (begin <= input.size()) {
    std::size_t end = input.find('\n', begin);
    if (end == std::string_view::npos) end = input.size();
    if (const auto update = qtx::events::ParseEventJsonLine(input.substr(begin, end - begin))) {
      const auto again = qtx::events::ParseEventJsonLine(qtx::events::EventJsonLine(*update));
      FUZZ_CHECK(again.has_value());
      FUZZ_CHECK(again->phase == update->phase);
      FUZZ_CHECK(again->event.kind == update->event.kind);
      FUZZ_CHECK(again->event.serial == update->event.serial);
      FUZZ_CHECK(again->event.startMs == update->event.startMs);
      if (update->phase == qtx::events::EventUpdate::Phase::Instant)
        FUZZ_CHECK(update->event.endMs == update->event.startMs);
    }
    begin = end + 1;
  }
  return 0;
}
