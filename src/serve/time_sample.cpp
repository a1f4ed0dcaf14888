// The time of a navigation solution and its sample.
#include "time_sample.h"

#include <cmath>

#include "gnss/nav_messages.h"

namespace qtx::serve {

std::optional<int64_t> ReferenceUnixNs(const NavPvt& pvt) {
  if (!DateTimeValid(pvt.valid)) return std::nullopt;
  // nano may be negative (down to -1e9 + 1): the second field is then rounded up.
  if (pvt.nano <= -kNsPerSecond || pvt.nano >= kNsPerSecond) return std::nullopt;
  const std::optional<int64_t> wholeMs =
      UnixMsFromUtcFields(pvt.year, pvt.month, pvt.day, pvt.hour, pvt.min, pvt.sec, 0);
  if (!wholeMs) return std::nullopt;
  return *wholeMs * 1'000'000 + pvt.nano;
}

SplitUnixTime SplitUnixNs(int64_t unixNs) {
  SplitUnixTime split{unixNs / kNsPerSecond, unixNs % kNsPerSecond};
  if (split.nanoseconds < 0) {
    split.nanoseconds += kNsPerSecond;
    --split.seconds;
  }
  return split;
}

TimeSample MakeTimeSample(int64_t referenceUnixNs, int64_t localUnixNs, double correctionSeconds) {
  TimeSample sample;
  sample.localUnixNs = localUnixNs;
  sample.referenceUnixNs =
      referenceUnixNs + std::llround(correctionSeconds * static_cast<double>(kNsPerSecond));
  return sample;
}

}  // namespace qtx::serve
