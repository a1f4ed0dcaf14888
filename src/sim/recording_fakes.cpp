// The range checks of the recording system clock and the fixed version answer.
#include "sim/recording_fakes.h"

namespace qtx::sim {
namespace {

bool LeapYear(unsigned year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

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

bool RecordingSystemClock::SetSystemTime(const SystemTime& record) {
  requests_.push_back(record);
  if (refuseAll_ || !InRange(record)) return false;
  accepted_.push_back(record);
  return true;
}

int32_t FixedOsVersionSource::GetVersion(OsVersionRecord& record) {
  ++calls_;
  if (status_ != 0) return status_;
  const uint32_t size = record.dwOSVersionInfoSize;
  record = record_;
  record.dwOSVersionInfoSize = size;
  return 0;
}

}  // namespace qtx::sim
