// Whether a receiver's UTC date can be meant.
#include "gnss/receiver_time_check.h"

#include <cstdint>
#include <cstring>

#include "gnss/clock_record.h"

namespace qtx {

namespace {

constexpr int64_t kRolloverSpanUs = int64_t{1024} * 7 * 86'400 * 1'000'000;

// __DATE__ reads "Mmm dd yyyy", the day padded with a space.
constexpr SystemTime ParseCompilerDate(const char* date) {
  constexpr const char* kMonths = "JanFebMarAprMayJunJulAugSepOctNovDec";
  SystemTime record;
  for (uint16_t m = 0; m < 12; ++m) {
    if (date[0] == kMonths[3 * m] && date[1] == kMonths[3 * m + 1] &&
        date[2] == kMonths[3 * m + 2]) {
      record.wMonth = static_cast<uint16_t>(m + 1);
    }
  }
  const auto digit = [](char c) { return c == ' ' ? 0 : c - '0'; };
  record.wDay = static_cast<uint16_t>(digit(date[4]) * 10 + digit(date[5]));
  record.wYear = static_cast<uint16_t>(digit(date[7]) * 1000 + digit(date[8]) * 100 +
                                       digit(date[9]) * 10 + digit(date[10]));
  return record;
}

}  // namespace

SystemTime BuildDate() {
  // The compiler takes the date from SOURCE_DATE_EPOCH where a reproducible build sets it.
  static constexpr SystemTime kBuildDate = ParseCompilerDate(__DATE__);
  return kBuildDate;
}

bool ReceiverTimePlausible(const SystemTime& record, const SystemTime& buildDate) {
  if (!SystemTimeInRange(record) || !SystemTimeInRange(buildDate)) return false;
  const int64_t at = UnixMicroseconds(record);
  const int64_t built = UnixMicroseconds(buildDate);
  return at >= built && at - built <= kRolloverSpanUs;
}

}  // namespace qtx
