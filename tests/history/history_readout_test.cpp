// The values under the pointer and the time axis's ticks.
#include <gtest/gtest.h>

#include "history/history_readout.h"

namespace qtx {
namespace {

// Two seconds past the minute, so that a readout of the sample (09:05:02) and one of its minute
// (09:05) are different texts.
constexpr int64_t kT0 = 1'709'802'302'000;  // 2024-03-07T09:05:02Z

HistorySample Sample() {
  HistorySample s;
  s.utc_ms = kT0;
  s.satellites_used = 18;
  s.satellites_with_signal = 16;
  // Shown with one decimal, as 38.4.
  s.cno_avg_dbhz = 38.44f;
  s.drift_ns_per_s = -1234;
  s.fix_type = 3;
  s.flags = kSampleAntennaOk | kSampleSignalOk | kSampleFixOk;
  return s;
}

TEST(SampleReadout, NamesEveryValueOfTheInstant) {
  EXPECT_EQ(SampleReadout(Sample(), QLocale::c()),
            QStringLiteral("09:05:02 UTC \u00b7 fix 3D \u00b7 18 satellites used \u00b7 16 with signal \u00b7 C/N0 38.4 dB-Hz "
                           "\u00b7 drift -1234 ns/s \u00b7 antenna OK \u00b7 signal OK"));
}

TEST(SampleReadout, LeavesOutMissingValuesAndUsesTheLocalesSeparator) {
  HistorySample s = Sample();
  s.drift_ns_per_s = kNoDrift;
  // With no flags set, the text says that the antenna is shorted and the signal is missing; these
  // two parts are not left out the way a missing drift is.
  s.flags = 0;
  s.fix_type = 5;
  EXPECT_EQ(SampleReadout(s, QLocale(QLocale::German, QLocale::Germany)),
            QStringLiteral("09:05:02 UTC \u00b7 fix time only \u00b7 18 satellites used \u00b7 16 with signal \u00b7 "
                           "C/N0 38,4 "
                           "dB-Hz \u00b7 antenna shorted \u00b7 no signal"));
  s.cno_avg_dbhz = NAN;
  // Zero satellites used is a real value and stays in the text, whereas the NAN and
  // kNoSatelliteCount around it remove their parts.
  s.satellites_used = 0;
  s.satellites_with_signal = kNoSatelliteCount;  // the epoch had no NAV-SAT
  s.fix_type = 0;
  EXPECT_EQ(SampleReadout(s, QLocale::c()),
            QStringLiteral("09:05:02 UTC \u00b7 fix no fix \u00b7 0 satellites used \u00b7 antenna shorted "
                           "\u00b7 no signal"));
}

TEST(BucketReadout, GivesTheMinutesRanges) {
  // The bucket starts from its first sample, so minimum and maximum are equal until FoldInto
  // widens them. Its start is passed in: kT0 - 2000 is 09:05:00.
  HistoryBucket b = BucketOf(kT0 - 2000, Sample());
  HistorySample other = Sample();
  other.utc_ms += 1000;
  other.satellites_used = 20;
  other.satellites_with_signal = 19;
  other.cno_avg_dbhz = 40.0f;
  other.drift_ns_per_s = -1200;
  other.fix_type = 2;
  // The antenna was good in one sample and not in the other, which reads "at times". The signal
  // was good in both and reads simply OK.
  other.flags = kSampleSignalOk;
  FoldInto(b, other);
  EXPECT_EQ(BucketReadout(b, QLocale::c()),
            QStringLiteral("09:05 UTC, the minute \u00b7 fix 2D to 3D \u00b7 18 to 20 satellites "
                           "used \u00b7 16 to 19 with signal \u00b7 C/N0 38.4 to 40.0 dB-Hz \u00b7 drift -1234 to -1200 ns/s \u00b7 "
                           "antenna shorted at times \u00b7 signal OK"));
}

TEST(ReadoutAt, UsesTheNearestSampleThenTheMinute) {
  SampleHistory history;
  history.Add(Sample());
  // The only sample is at 09:05:02. At 4 s away it is near enough to be shown; at 20 s it is not,
  // but 09:05:22 is still in its minute; 09:07:02 has neither a sample nor a bucket, so the text
  // is empty.
  EXPECT_TRUE(ReadoutAt(history, kT0 + 4000, QLocale::c()).startsWith(QStringLiteral("09:05:02 UTC")));
  EXPECT_TRUE(ReadoutAt(history, kT0 + 20'000, QLocale::c()).startsWith(QStringLiteral("09:05 UTC, the minute")));
  EXPECT_TRUE(ReadoutAt(history, kT0 + 120'000, QLocale::c()).isEmpty());
}

TEST(TimeTicks, FallOnRoundTimesInsideTheSpan) {
  struct Case {
    const char* name;
    int64_t from, to;
    std::vector<QString> labels;
  };
  const int64_t nine = 1'709'802'000'000;  // 2024-03-07T09:00:00Z
  // The step grows with the span: one minute, ten minutes, one hour, three hours. Ten minutes from
  // 09:02:30 give 09:03 to 09:12.
  const std::vector<Case> cases = {
      {"ten_minutes", nine + 150'000, nine + 750'000,
       {"09:03", "09:04", "09:05", "09:06", "09:07", "09:08", "09:09", "09:10", "09:11", "09:12"}},
      {"one_hour", nine + 150'000, nine + 3'750'000,
       {"09:10", "09:20", "09:30", "09:40", "09:50", "10:00"}},
      {"six_hours", nine - 3'600'000, nine + 5 * 3'600'000,
       {"09:00", "10:00", "11:00", "12:00", "13:00", "14:00"}},
      {"a_day_across_midnight", nine + 60'000, nine + 86'460'000,
       {"12:00", "15:00", "18:00", "21:00", "00:00", "03:00", "06:00", "09:00"}},
      {"empty", nine, nine, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<QString> labels;
    for (const TimeTick& t : TimeTicks(c.from, c.to)) {
      labels.push_back(t.label);
      // The start is excluded and the end included: the six hours from 08:00 to 14:00 have no tick
      // at 08:00 but one at 14:00. An empty span therefore has none.
      EXPECT_GT(t.t_ms, c.from);
      EXPECT_LE(t.t_ms, c.to);
    }
    EXPECT_EQ(labels, c.labels);
  }
}

}  // namespace
}  // namespace qtx
