// The words that tell the user why the computer clock was not set.
#pragma once

#include <QString>

#include "gnss/system_clock.h"

namespace qtx {

// The message for a refusal: the reason in plain words and what to do. Not for Set.
QString ClockRefusalText(const ClockAnswer& answer);

// The receiver's date as the refusal of an implausible time names it: 2007-03-07 09:05:02 UTC.
QString ReceiverDateText(const SystemTime& record);

}  // namespace qtx
