// Fuzzes the assembly of navigation epochs: NAV messages of any length, order and iTOW, with
// status bytes between them, arriving 10 ms per input byte apart. Every epoch handed out must be
// consistent in itself, never the same epoch twice in a row, and give a CSV row of exactly
// eleven cells, with no exponent and no text of a non-number.
//
// Input: records of [kind][status][length low][length high][payload]; kind % 4 picks NAV-PVT,
// NAV-CLOCK, NAV-SAT or NAV-STATUS, kind & 0x80 moves the message to another class.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <span>
#include <string>

#include "fuzz_check.h"
#include "gnss/nav_messages.h"

namespace {

constexpr uint8_t kIds[] = {0x07, 0x22, 0x35, 0x03};

void CheckEpoch(const qtx::NavEpoch& e) {
  FUZZ_CHECK(e.satellites.size() == e.satellites_with_signal.value_or(0));
  FUZZ_CHECK(e.satellites_with_signal.value_or(0) <= 32);
  FUZZ_CHECK(e.cno_avg_dbhz.has_value() == !e.satellites.empty());
  if (e.cno_avg_dbhz) {
    uint8_t low = 255, high = 0;
    for (const qtx::SatelliteSignal& s : e.satellites) {
      FUZZ_CHECK(s.cno_dbhz > 0);
      low = std::min(low, s.cno_dbhz);
      high = std::max(high, s.cno_dbhz);
    }
    FUZZ_CHECK(*e.cno_avg_dbhz >= low && *e.cno_avg_dbhz <= high);
  }
  FUZZ_CHECK(std::fabs(e.lat_deg) <= 214.75 && std::fabs(e.lon_deg) <= 214.75);
  if (e.utc_valid) {
    // The UTC text reads back as the same instant.
    const std::string text = qtx::Iso8601UtcText(e.utc_unix_ms);
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, ms = 0;
    FUZZ_CHECK(std::sscanf(text.c_str(), "%d-%d-%dT%d:%d:%d.%dZ", &year, &month, &day, &hour,
                           &minute, &second, &ms) == 7);
    const auto back = qtx::UnixMsFromUtcFields(year, month, day, hour, minute, second,
                                               int64_t{ms} * 1000000);
    FUZZ_CHECK(back.has_value() && *back == e.utc_unix_ms);
  }
  const std::string row = qtx::NavEpochCsvRow(e);
  std::size_t commas = 0;
  for (char c : row) {
    if (c == ',') ++commas;
    FUZZ_CHECK(c != 'e' && c != 'E' && c != 'n' && c != 'i' && c != '\n');
  }
  FUZZ_CHECK(commas == 10);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::span<const uint8_t> input(data, size);
  qtx::NavEpochAssembler assembler;
  std::optional<uint32_t> lastItow;
  const auto check = [&](const qtx::NavEpoch& e) {
    CheckEpoch(e);
    FUZZ_CHECK(lastItow != e.itow_ms);
    lastItow = e.itow_ms;
  };
  std::size_t at = 0;
  while (at + 4 <= input.size()) {
    const uint8_t kind = input[at];
    assembler.SetStatusByte(input[at + 1]);
    const std::size_t length = std::min<std::size_t>(
        input[at + 2] | (input[at + 3] << 8), input.size() - at - 4);
    const std::span<const uint8_t> payload = input.subspan(at + 4, length);
    at += 4 + length;
    const uint8_t cls = (kind & 0x80) != 0 ? 0x05 : 0x01;
    const auto nowMs = static_cast<int64_t>(at) * 10;
    if (auto epoch = assembler.OnUbxMessage(cls, kIds[kind % 4], payload, nowMs)) check(*epoch);
    if (auto epoch = assembler.HandOutDue(nowMs)) check(*epoch);
  }
  if (auto epoch = assembler.Flush()) check(*epoch);
  FUZZ_CHECK(!assembler.Flush().has_value());
  return 0;
}
