// The UTC time record handed to the system clock, filled from a NAV-PVT message.
#include "gnss/clock_record.h"

namespace qtx {

namespace {

constexpr uint16_t kFirstYear = 1601;
constexpr uint16_t kLastYear = 30827;

bool IsLeapYear(int64_t year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// The month must be 1 to 12, as it indexes the table; SystemTimeInRange checks it before calling.
int DaysInMonth(int64_t year, int month) {
  constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

// Days from 1970-01-01 to the given proleptic Gregorian date (H. Hinnant's days_from_civil).
int64_t DaysFromCivil(int64_t year, int64_t month, int64_t day) {
  // Years are counted from March, which puts the leap day at the end: January and February belong
  // to the year before.
  year -= month <= 2 ? 1 : 0;
  const int64_t era = (year >= 0 ? year : year - 399) / 400;
  const int64_t year_of_era = year - era * 400;
  // March counts as month 0 and February as 11; the formula gives the days before that month, such
  // as 306 for January.
  const int64_t day_of_year = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const int64_t day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
  // For 1970-01-01, era 4 gives 584388 days and day_of_era is 135080; together they make 719468,
  // so the result is 0.
  return era * 146097 + day_of_era - 719468;
}

}  // namespace

SystemTime SystemTimeFromNavPvt(const NavPvt& pvt) {
  SystemTime record;
  record.wYear = pvt.year;
  record.wMonth = pvt.month;
  // Neither the range check nor the conversion below reads the weekday.
  record.wDayOfWeek = 0;
  record.wDay = pvt.day;
  record.wHour = pvt.hour;
  record.wMinute = pvt.min;
  record.wSecond = pvt.sec;
  const int32_t nano = pvt.nano < 0 ? 0 : pvt.nano;
  int32_t ms = nano / 1'000'000;
  const int32_t rest = nano % 1'000'000;
  // An exact half goes to the even neighbour: 2 500 000 ns gives 2 ms and 3 500 000 ns gives 4 ms.
  // A result of 1000 is not carried into the seconds.
  if (rest > 500'000 || (rest == 500'000 && ms % 2 != 0)) ++ms;
  record.wMilliseconds = static_cast<uint16_t>(ms);  // at most 2147 from a 32-bit nano
  return record;
}

bool SystemTimeInRange(const SystemTime& record) {
  if (record.wYear < kFirstYear || record.wYear > kLastYear) return false;
  if (record.wMonth < 1 || record.wMonth > 12) return false;
  if (record.wDay < 1 || record.wDay > DaysInMonth(record.wYear, record.wMonth)) return false;
  // A leap second, reported as second 60, is refused here.
  return record.wHour < 24 && record.wMinute < 60 && record.wSecond < 60 &&
         record.wMilliseconds < 1000;
}

// Does not check the record itself, so SystemTimeInRange must have accepted it. Even year 30827
// fits, at about 9.1e17 microseconds.
int64_t UnixMicroseconds(const SystemTime& record) {
  const int64_t days = DaysFromCivil(record.wYear, record.wMonth, record.wDay);
  const int64_t seconds =
      days * 86'400 + record.wHour * 3'600 + record.wMinute * 60 + int64_t{record.wSecond};
  return seconds * 1'000'000 + int64_t{record.wMilliseconds} * 1'000;
}

}  // namespace qtx
