// Whether a receiver's UTC date can be meant: a receiver with a week-number rollover fault
// reports a date 1024 weeks (19.6 years) off with its valid bits set.
#pragma once

#include "gnss/system_clock.h"

namespace qtx {

// The day this program was built, at 00:00 UTC.
SystemTime BuildDate();

// True when record lies on or after buildDate and no more than 1024 weeks after it.
bool ReceiverTimePlausible(const SystemTime& record, const SystemTime& buildDate);

}  // namespace qtx
