// The day of samples and minute buckets: bounded after any run, true minima and maxima kept.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>

#include "gnss/nav_messages.h"
#include "history/sample_history.h"

namespace qtx {
namespace {

// Forty seconds into a minute, so the first bucket of a run is only partly filled.
constexpr int64_t kStartMs = 1'765'000'000'000;  // 2025-12-06T05:46:40Z

// A sample whose values wander over their whole ranges in a fixed, irregular pattern.
HistorySample Wandering(uint64_t i, int64_t periodMs) {
  // The result depends on i and periodMs alone, so a sample can be built again later for
  // comparison instead of being stored.
  HistorySample s;
  s.utc_ms = kStartMs + static_cast<int64_t>(i) * periodMs;
  // Runs from 0 to 32; the i / 7 term shifts the pattern so that it does not simply repeat every
  // 33 samples.
  s.satellites_used = static_cast<uint8_t>((i * 13 + i / 7) % 33);
  // From 15.0 to 48.0 in tenths, with no value in each 97th sample.
  s.cno_avg_dbhz = (i % 97 == 0) ? NAN : static_cast<float>(15.0 + static_cast<double>((i * 37) % 331) / 10.0);
  s.drift_ns_per_s = (i % 89 == 0) ? kNoDrift : static_cast<int32_t>((i * 7919) % 2001) - 1000;
  // Each of the types 0 to 5 is held for three samples.
  s.fix_type = static_cast<uint8_t>((i / 3) % 6);
  s.flags = static_cast<uint8_t>(((i % 5) != 0 ? kSampleAntennaOk : 0) |
                                 ((i % 11) != 0 ? kSampleSignalOk : 0) | kSampleFixOk);
  return s;
}

// The minimum and maximum the test works out on its own, by minute.
struct Truth {
  int samples = 0;
  // The starting limits lie outside the values that Wandering yields, so the first sample of a
  // minute replaces both.
  int sats_min = 1000, sats_max = -1;
  double cno_min = 1e9, cno_max = -1e9;
  bool any_cno = false;
  int64_t drift_min = INT64_MAX, drift_max = INT64_MIN;
  int fix_min = 1000, fix_max = -1;
  // The "all" flag starts true and is cleared by one bad sample; the "any" flag starts false and
  // is set by one good sample.
  bool all_antenna = true, any_antenna = false;
};

// Generates the whole run again and sorts it into minutes without using the history's own buckets,
// so an error in their folding cannot hide in the expected values.
std::map<int64_t, Truth> TruthByMinute(uint64_t epochs, int64_t periodMs) {
  std::map<int64_t, Truth> truth;
  for (uint64_t i = 0; i < epochs; ++i) {
    const HistorySample s = Wandering(i, periodMs);
    // Rounds down to the minute: the first sample is 40'000 ms into its minute, so its key is
    // kStartMs - 40'000. Adding 60'000 before the second remainder keeps the result right for
    // negative times too.
    const int64_t minute = s.utc_ms - ((s.utc_ms % 60'000) + 60'000) % 60'000;
    Truth& t = truth[minute];
    ++t.samples;
    t.sats_min = std::min<int>(t.sats_min, s.satellites_used);
    t.sats_max = std::max<int>(t.sats_max, s.satellites_used);
    if (!std::isnan(s.cno_avg_dbhz)) {
      t.any_cno = true;
      t.cno_min = std::min<double>(t.cno_min, s.cno_avg_dbhz);
      t.cno_max = std::max<double>(t.cno_max, s.cno_avg_dbhz);
    }
    // kNoDrift is a marker, not a measurement, and would spoil the minimum or maximum if it were
    // compared.
    if (s.drift_ns_per_s != kNoDrift) {
      t.drift_min = std::min<int64_t>(t.drift_min, s.drift_ns_per_s);
      t.drift_max = std::max<int64_t>(t.drift_max, s.drift_ns_per_s);
    }
    t.fix_min = std::min<int>(t.fix_min, s.fix_type);
    t.fix_max = std::max<int>(t.fix_max, s.fix_type);
    if ((s.flags & kSampleAntennaOk) == 0) {
      t.all_antenna = false;
    } else {
      t.any_antenna = true;
    }
  }
  return truth;
}

struct RunCase {
  const char* name;
  int64_t periodMs;
};

class LongRun : public ::testing::TestWithParam<RunCase> {};

TEST_P(LongRun, HundredThousandEpochsStayBoundedAndBucketsKeepTrueMinimaAndMaxima) {
  // More than the 86'400 samples the ring holds, so the oldest 13'600 must be overwritten at each
  // of the rates.
  constexpr uint64_t kEpochs = 100'000;
  const int64_t period = GetParam().periodMs;
  SampleHistory history;
  // Taken while the history is still empty: the memory must be there from the start and must not
  // grow as samples come in.
  const std::size_t bytesBefore = history.Bytes();
  for (uint64_t i = 0; i < kEpochs; ++i) history.Add(Wandering(i, period));

  EXPECT_EQ(history.Bytes(), bytesBefore);
  // 24 bytes for each sample, and 1441 buckets: the 1440 minutes of a day and one more, since a
  // day that starts within a minute touches 1441 of them.
  EXPECT_EQ(bytesBefore, 86'400u * 24u + 1441u * sizeof(HistoryBucket));
  EXPECT_EQ(history.Samples().Size(), 86'400u);
  EXPECT_LE(history.Buckets().Size(), 1441u);
  EXPECT_EQ(history.EpochsAdded(), kEpochs);
  // The ring holds the newest 86,400 samples, oldest first.
  EXPECT_EQ(history.Samples()[0].utc_ms, Wandering(kEpochs - 86'400, period).utc_ms);
  EXPECT_EQ(history.Samples().Back().utc_ms, Wandering(kEpochs - 1, period).utc_ms);

  const std::map<int64_t, Truth> truth = TruthByMinute(kEpochs, period);
  // The buckets are the newest minutes, in order.
  ASSERT_GT(history.Buckets().Size(), 0u);
  // The map is ordered by minute, so its last key is the newest one.
  EXPECT_EQ(history.Buckets().Back().start_ms, truth.rbegin()->first);
  for (std::size_t i = 0; i < history.Buckets().Size(); ++i) {
    const HistoryBucket& b = history.Buckets()[i];
    SCOPED_TRACE(::testing::Message() << "bucket " << i << " at " << b.start_ms);
    ASSERT_EQ(truth.count(b.start_ms), 1u);
    const Truth& t = truth.at(b.start_ms);
    // The expected count covers the whole run, not just the samples still in the ring: a bucket
    // keeps its totals after its samples have been overwritten.
    EXPECT_EQ(b.samples, static_cast<uint32_t>(t.samples));
    EXPECT_EQ(b.satellites_min, t.sats_min);
    EXPECT_EQ(b.satellites_max, t.sats_max);
    // Must hold before the limits are compared, since a minute without any C/N0 has none.
    ASSERT_EQ(b.HasCno(), t.any_cno);
    if (t.any_cno) {
      EXPECT_FLOAT_EQ(b.cno_min, static_cast<float>(t.cno_min));
      EXPECT_FLOAT_EQ(b.cno_max, static_cast<float>(t.cno_max));
    }
    // Needs no guard as C/N0 has: the samples without a drift are 89 apart, so any minute with two
    // samples has at least one drift.
    EXPECT_EQ(b.drift_min, t.drift_min);
    EXPECT_EQ(b.drift_max, t.drift_max);
    EXPECT_EQ(b.fix_type_min, t.fix_min);
    EXPECT_EQ(b.fix_type_max, t.fix_max);
    EXPECT_EQ((b.flags_all & kSampleAntennaOk) != 0, t.all_antenna);
    EXPECT_EQ((b.flags_any & kSampleAntennaOk) != 0, t.any_antenna);
  }
  // Every bucket lies within the last day and a minute.
  EXPECT_GE(history.Buckets()[0].start_ms,
            history.Samples().Back().utc_ms - 24 * 3'600'000 - 60'000);
}

// The same number of epochs covers about 27.8 hours at 1 Hz, 2.8 hours at 10 Hz and 55.6 hours at
// one in two seconds. The first and last outrun the buckets' day as well as the ring; 10 Hz
// outruns only the ring.
INSTANTIATE_TEST_SUITE_P(
    Rates, LongRun,
    ::testing::Values(RunCase{"one_hertz", 1000}, RunCase{"ten_hertz", 100},
                      RunCase{"every_two_seconds", 2000}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SampleHistory, ASecondSampleOfTheSameInstantIsDropped) {
  SampleHistory history;
  history.Add(Wandering(0, 1000));
  HistorySample again = Wandering(0, 1000);
  // Outside the 0 to 32 that Wandering gives, so it can only appear if the second sample replaced
  // the first.
  again.satellites_used = 99;
  history.Add(again);
  ASSERT_EQ(history.Samples().Size(), 1u);
  EXPECT_NE(history.Samples()[0].satellites_used, 99);
  EXPECT_EQ(history.Buckets()[0].samples, 1u);
}

TEST(SampleHistory, AClockThatGoesBackStartsTheHistoryAgain) {
  SampleHistory history;
  for (uint64_t i = 0; i < 100; ++i) history.Add(Wandering(i, 1000));
  HistorySample earlier = Wandering(0, 1000);
  // An hour before the first sample. Keeping the old samples would break the time order, so the
  // history empties itself, its epoch count included, and then takes this sample as its first.
  earlier.utc_ms -= 3'600'000;
  history.Add(earlier);
  ASSERT_EQ(history.Samples().Size(), 1u);
  EXPECT_EQ(history.Samples()[0].utc_ms, earlier.utc_ms);
  EXPECT_EQ(history.Buckets().Size(), 1u);
  EXPECT_EQ(history.EpochsAdded(), 1u);
}

TEST(SampleHistory, LookupsFindTheNearestSampleAndTheMinute) {
  SampleHistory history;
  for (uint64_t i = 0; i < 10; ++i) history.Add(Wandering(i, 1000));
  // The result is an index: 2500 lies between samples 2 and 3 and gives 3. A time past the newest
  // sample gives the size, 10, which is not a valid index.
  EXPECT_EQ(history.FirstSampleAtOrAfter(kStartMs + 2500), 3u);
  EXPECT_EQ(history.FirstSampleAtOrAfter(kStartMs - 1), 0u);
  EXPECT_EQ(history.FirstSampleAtOrAfter(kStartMs + 20'000), 10u);
  ASSERT_TRUE(history.SampleNear(kStartMs + 2400, 5000));
  // 2400 is 400 ms from the sample at 2000 and 600 ms from the one at 3000. The second argument is
  // the greatest distance allowed: at 60'000 the newest sample, at 9000, is 51 s away and nothing
  // is returned.
  EXPECT_EQ(history.SampleNear(kStartMs + 2400, 5000)->utc_ms, kStartMs + 2000);
  EXPECT_EQ(history.SampleNear(kStartMs + 2600, 5000)->utc_ms, kStartMs + 3000);
  EXPECT_EQ(history.SampleNear(kStartMs - 400, 5000)->utc_ms, kStartMs);
  EXPECT_FALSE(history.SampleNear(kStartMs + 60'000, 5000));
  ASSERT_TRUE(history.BucketAt(kStartMs + 5000));
  EXPECT_EQ(history.BucketAt(kStartMs + 5000)->start_ms, kStartMs - 40'000);  // 05:46:00
  EXPECT_FALSE(history.BucketAt(kStartMs + 3'600'000));
}

TEST(SampleHistory, BucketStartFloorsAlsoBefore1970) {
  EXPECT_EQ(BucketStart(119'999, 60'000), 60'000);
  EXPECT_EQ(BucketStart(120'000, 60'000), 120'000);
  // Plain integer division rounds toward zero and would put -1 into the minute that starts at 0.
  EXPECT_EQ(BucketStart(-1, 60'000), -60'000);
  EXPECT_EQ(BucketStart(-60'000, 60'000), -60'000);
}

struct EpochCase {
  const char* name;
  NavEpoch epoch;
  // When false, no sample is expected and the fields after it are not looked at.
  bool kept;
  int64_t utc_ms;
  float cno;  // NaN: none
  int32_t drift;
  uint8_t flags;
};

// Takes only what the cases vary. The time, fix type 3 and 17 satellites are fixed, and the loop
// below checks the last two as constants.
NavEpoch Epoch(bool utcValid, std::optional<double> cno, std::optional<double> drift, bool antenna,
               bool signal, bool fixOk) {
  NavEpoch e;
  e.utc_valid = utcValid;
  e.utc_unix_ms = 1'709'802'302'250;  // 2024-03-07T09:05:02.250Z
  e.fix_type = 3;
  e.fix_ok = fixOk;
  e.satellites_used = 17;
  e.cno_avg_dbhz = cno;
  e.drift_ns_per_s = drift;
  e.antenna_ok = antenna;
  e.signal_ok = signal;
  return e;
}

TEST(HistorySampleFrom, TakesTheEpochsValuesAndLeavesOutEpochsWithoutATime) {
  const std::vector<EpochCase> cases = {
      {"all_values", Epoch(true, 37.25, -1234, true, true, true), true, 1'709'802'302'250, 37.25f,
       -1234, kSampleAntennaOk | kSampleSignalOk | kSampleFixOk},
      {"no_satellites_no_clock", Epoch(true, std::nullopt, std::nullopt, true, false, false), true,
       1'709'802'302'250, NAN, kNoDrift, kSampleAntennaOk},
      {"antenna_shorted", Epoch(true, 20.0, 5, false, false, true), true, 1'709'802'302'250, 20.0f, 5,
       kSampleFixOk},
      {"no_valid_time", Epoch(false, 37.0, 1, true, true, true), false, 0, 0, 0, 0},
  };
  for (const EpochCase& c : cases) {
    SCOPED_TRACE(c.name);
    const auto sample = HistorySampleFrom(c.epoch);
    ASSERT_EQ(sample.has_value(), c.kept);
    if (!c.kept) continue;
    EXPECT_EQ(sample->utc_ms, c.utc_ms);
    EXPECT_EQ(sample->satellites_used, 17);
    EXPECT_EQ(sample->fix_type, 3);
    // NAN is not equal to itself, so a missing C/N0 has to be checked through HasCno instead of by
    // comparison.
    if (std::isnan(c.cno)) {
      EXPECT_FALSE(sample->HasCno());
    } else {
      EXPECT_FLOAT_EQ(sample->cno_avg_dbhz, c.cno);
    }
    EXPECT_EQ(sample->drift_ns_per_s, c.drift);
    EXPECT_EQ(sample->flags, c.flags);
  }
}

}  // namespace
}  // namespace qtx
