// Matches a request to set the clock field by field, and prints records in failures.
#pragma once

#include <gmock/gmock.h>

#include <ostream>

#include "gnss/system_clock.h"

namespace qtx {

// How GoogleTest shows a record: the fields in their declared order.
inline void PrintTo(const SystemTime& t, std::ostream* os) {
  *os << "{" << t.wYear << ", " << t.wMonth << ", " << t.wDayOfWeek << ", " << t.wDay << ", "
      << t.wHour << ", " << t.wMinute << ", " << t.wSecond << ", " << t.wMilliseconds << "}";
}

namespace testing {

// Every field of the record equals expected's, the day of the week included.
MATCHER_P(SystemTimeIs, expected, "") {
  return arg.wYear == expected.wYear && arg.wMonth == expected.wMonth &&
         arg.wDayOfWeek == expected.wDayOfWeek && arg.wDay == expected.wDay &&
         arg.wHour == expected.wHour && arg.wMinute == expected.wMinute &&
         arg.wSecond == expected.wSecond && arg.wMilliseconds == expected.wMilliseconds;
}

}  // namespace testing
}  // namespace qtx
