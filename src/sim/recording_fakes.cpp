// The range checks of the recording system clock and the fixed version answer.
#include "recording_fakes.h"

namespace qtx::sim {
namespace {

bool LeapYear(unsigned year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// The month must be 1 to 12, since it indexes the table; InRange checks it before calling here.
unsigned DaysInMonth(unsigned year, unsigned month) {
  constexpr unsigned kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && LeapYear(year) ? 29 : kDays[month - 1];
}

}  // namespace

bool RecordingSystemClock::InRange(const SystemTime& r) {
  if (r.wYear < 1601 || r.wYear > 30827) return false;
  if (r.wMonth < 1 || r.wMonth > 12) return false;
  if (r.wDay < 1 || r.wDay > DaysInMonth(r.wYear, r.wMonth)) return false;
  return r.wHour < 24 && r.wMinute < 60 && r.wSecond < 60 && r.wMilliseconds < 1000;
}

// The range check comes first, so a bad record fails at once even while answers are held. Holding
// in turn goes before refusal, and a held record joins accepted_ only if AnswerHeld later gives
// Set.
void RecordingSystemClock::SetSystemTime(const SystemTime& record, bool interactive,
                                         Answered answered) {
  requests_.push_back(record);
  interactive_.push_back(interactive);
  if (!InRange(record)) {
    answered({ClockOutcome::Failed, "the time is out of range"});
    return;
  }
  if (hold_) {
    held_.push_back(Held{record, std::move(answered)});
    return;
  }
  if (refuseAll_) {
    answered({refusal_, "refused by the recording clock"});
    return;
  }
  accepted_.push_back(record);
  answered({ClockOutcome::Set, {}});
}

void RecordingSystemClock::AnswerHeld(const ClockAnswer& answer) {
  if (held_.empty()) return;
  // The call is moved out and erased before its callback runs, so a callback that calls
  // SetSystemTime again can change held_ without harm.
  Held call = std::move(held_.front());
  held_.erase(held_.begin());
  if (answer.outcome == ClockOutcome::Set) accepted_.push_back(call.record);
  call.answered(answer);
}

int32_t FixedOsVersionSource::GetVersion(OsVersionRecord& record) {
  ++calls_;
  if (status_ != 0) return status_;
  // The assignment overwrites the whole record, so the caller's size is saved first and put back
  // after.
  const uint32_t size = record.dwOSVersionInfoSize;
  record = record_;
  record.dwOSVersionInfoSize = size;
  return 0;
}

}  // namespace qtx::sim
