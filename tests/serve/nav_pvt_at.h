// A decoded NAV-PVT whose UTC fields are the given date and time.
#pragma once

#include <cstdint>

#include "gnss/nav_messages.h"

namespace qtx::serve::testing {

struct UtcFields {
  uint16_t year;
  uint8_t month, day, hour, min, sec;
};

inline NavPvt NavPvtAt(const UtcFields& utc, uint8_t valid, int32_t nano = 0) {
  NavPvt pvt;
  pvt.year = utc.year;
  pvt.month = utc.month;
  pvt.day = utc.day;
  pvt.hour = utc.hour;
  pvt.min = utc.min;
  pvt.sec = utc.sec;
  pvt.valid = valid;
  pvt.nano = nano;
  return pvt;
}

}  // namespace qtx::serve::testing
