// One time sample for a time daemon: when the receiver's solution reached this computer (the
// host's CLOCK_REALTIME) and how far the host clock was from the receiver's UTC then.
#pragma once

#include <cstdint>
#include <optional>

#include "gnss/nav_messages.h"

namespace qtx::serve {

inline constexpr int64_t kNsPerSecond = 1'000'000'000;

// The leap indicator a time daemon takes: the receiver never warns of a leap second in NAV-PVT,
// so the service only ever reports kNone.
enum class LeapIndicator : int { kNone = 0, kInsert = 1, kDelete = 2 };

struct TimeSample {
  int64_t localUnixNs = 0;      // host clock when the solution arrived
  int64_t referenceUnixNs = 0;  // the solution's UTC, corrected by the configured offset
  LeapIndicator leap = LeapIndicator::kNone;
  // Reference minus local, seconds: what the daemon adds to its clock to be right.
  double OffsetSeconds() const {
    return static_cast<double>(referenceUnixNs - localUnixNs) / static_cast<double>(kNsPerSecond);
  }
};

// ns since 1970 as whole seconds and the nanoseconds after them (0 to 999,999,999), also
// before 1970.
struct SplitUnixTime {
  int64_t seconds = 0;
  int64_t nanoseconds = 0;
};
SplitUnixTime SplitUnixNs(int64_t unixNs);

// The epoch's UTC in ns since 1970 (nano included, negative nano borrowed from the second),
// when date and time are valid and fully resolved; nullopt otherwise.
std::optional<int64_t> ReferenceUnixNs(const NavPvt& pvt);

// The sample of a solution at referenceUnixNs that arrived at localUnixNs. correctionSeconds is
// added to the offset (the delivery delay measured by calibrate, positive when late).
TimeSample MakeTimeSample(int64_t referenceUnixNs, int64_t localUnixNs, double correctionSeconds);

}  // namespace qtx::serve
