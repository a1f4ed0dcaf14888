// What the desktop's time service (org.freedesktop.timedate1) means by each error reply.
#pragma once

#include <string_view>

#include "gnss/system_clock.h"

namespace qtx {

// How the time service's answers are taken.
enum class TimeServiceReply {
  Refused,       // the service answered no: the outcome says why
  NoService,     // no time service on the bus: the clock may be set directly
  NoBus,         // the bus itself is gone: the clock may be set directly
};

struct TimeServiceErrorMeaning {
  TimeServiceReply reply = TimeServiceReply::Refused;
  ClockOutcome outcome = ClockOutcome::Failed;  // for Refused
};

// The meaning of a D-Bus error name in answer to SetTime.
TimeServiceErrorMeaning MeaningOfTimeServiceError(std::string_view errorName);

}  // namespace qtx
