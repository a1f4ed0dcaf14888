// The plot of a span: the lines' points, the fix band and the shaded stretches.
#include <gtest/gtest.h>

#include "history/history_plot.h"

namespace qtx {
namespace {

// A whole minute, so minute buckets built from offsets below start exactly at kT0, kT0 + 60'000
// and so on.
constexpr int64_t kT0 = 1'709'802'300'000;  // 2024-03-07T09:05:00Z

// Samples are placed by their offset from kT0. Antenna and signal are good unless a test says
// otherwise, and satellites_with_signal keeps its default.
HistorySample At(int64_t offsetMs, uint8_t sats, float cno, int32_t drift, uint8_t fix,
                 bool antenna = true, bool signal = true) {
  HistorySample s;
  s.utc_ms = kT0 + offsetMs;
  s.satellites_used = sats;
  s.cno_avg_dbhz = cno;
  s.drift_ns_per_s = drift;
  s.fix_type = fix;
  s.flags = static_cast<uint8_t>((antenna ? kSampleAntennaOk : 0) | (signal ? kSampleSignalOk : 0));
  return s;
}

TEST(HistoryPlot, EmptyHistoryPlotsNothing) {
  const SampleHistory history;
  const HistoryPlot plot = BuildHistoryPlot(history, kHistorySpans[0].ms);
  EXPECT_TRUE(plot.satellites.empty());
  EXPECT_TRUE(plot.fix.empty());
}

TEST(HistoryPlot, ShortSpanPlotsEverySampleAndItsStretches) {
  SampleHistory history;
  history.Add(At(0, 10, 30.5f, -100, 3));
  history.Add(At(1000, 11, 31.0f, -101, 3));
  // kNoDrift gives this sample no drift point, while its satellites and C/N0 are still plotted.
  // Antenna and signal go bad here, which opens both shaded stretches.
  history.Add(At(2000, 11, 31.5f, kNoDrift, 2, /*antenna=*/false, /*signal=*/false));
  history.Add(At(3000, 12, NAN, -103, 2, false, false));
  history.Add(At(4000, 12, 32.0f, -104, 0, true, false));
  // A gap of a minute: the last stretch ends where its sample's reach does, and no line crosses
  // it; nor does a line cross a sample without its value.
  history.Add(At(64'000, 13, 33.0f, -105, 0));

  const HistoryPlot plot = BuildHistoryPlot(history, 10 * 60'000);
  EXPECT_FALSE(plot.decimated);
  // The span ends at the newest sample, not at the present time, and reaches back its full length
  // even where that is before the first sample.
  EXPECT_EQ(plot.to_ms, kT0 + 64'000);
  EXPECT_EQ(plot.from_ms, kT0 + 64'000 - 600'000);
  // The third value of a point marks the start of a new run, so no line is drawn to it from the
  // point before. Satellites have a value in each sample, so only the gap breaks their line.
  EXPECT_EQ(plot.satellites,
            (std::vector<PlotPoint>{{kT0, 10}, {kT0 + 1000, 11}, {kT0 + 2000, 11},
                                    {kT0 + 3000, 12}, {kT0 + 4000, 12}, {kT0 + 64'000, 13, true}}));
  // The NAN at 3000 leaves no point, and the next one, at 4000, starts a new run. The gap then
  // makes 64'000 start another.
  EXPECT_EQ(plot.cno, (std::vector<PlotPoint>{{kT0, 30.5}, {kT0 + 1000, 31.0}, {kT0 + 2000, 31.5},
                                              {kT0 + 4000, 32.0, true}, {kT0 + 64'000, 33.0, true}}));
  EXPECT_EQ(plot.drift, (std::vector<PlotPoint>{{kT0, -100}, {kT0 + 1000, -101}, {kT0 + 3000, -103, true},
                                                {kT0 + 4000, -104}, {kT0 + 64'000, -105, true}}));
  EXPECT_EQ(plot.gaps, (std::vector<TimeStretch>{{kT0 + 4000, kT0 + 64'000}}));
  // LineRuns cuts the points at those marks: three points up to 2000, then 4000 alone, then 64'000
  // alone.
  const auto runs = LineRuns(plot.cno);
  ASSERT_EQ(runs.size(), 3u);
  EXPECT_EQ(runs[0].size(), 3u);
  EXPECT_EQ(runs[1].front().t_ms, kT0 + 4000);
  EXPECT_EQ(runs[2].front().t_ms, kT0 + 64'000);
  // A stretch lasts until the sample that changes the class. Before a gap, and at the end, it
  // reaches 5 s past its last sample: 4000 to 9000 and 64'000 to 69'000. The two None stretches
  // stay apart because the gap lies between them.
  EXPECT_EQ(plot.fix, (std::vector<FixStretch>{{kT0, kT0 + 2000, FixClass::ThreeD},
                                               {kT0 + 2000, kT0 + 4000, FixClass::TwoD},
                                               {kT0 + 4000, kT0 + 9000, FixClass::None},
                                               {kT0 + 64'000, kT0 + 69'000, FixClass::None}}));
  // The sample at 4000 has its antenna back but still no signal, so the antenna shading ends there
  // while the signal shading runs on to 9000.
  EXPECT_EQ(plot.antenna_shorted, (std::vector<TimeStretch>{{kT0 + 2000, kT0 + 4000}}));
  EXPECT_EQ(plot.no_signal, (std::vector<TimeStretch>{{kT0 + 2000, kT0 + 9000}}));
}

TEST(HistoryPlot, AGapBreaksTheLinesInEveryKindOfSpan) {
  SampleHistory history;
  // An hour at 10 Hz with 30 s missing after minute 20, then a second hole of 4 s (no gap).
  for (int i = 0; i < 36'000; ++i) {
    const int64_t t = i * 100;
    // The first hole lies between samples at 1'199'900 and 1'230'000, 30.1 s apart; the second is
    // 4.1 s wide, below the 5 s limit, and must not break a line.
    if ((t >= 1'200'000 && t < 1'230'000) || (t >= 2'000'000 && t < 2'004'000)) continue;
    history.Add(At(t, 10, 30.0f, 5, 3));
  }
  for (const HistorySpanChoice& span : kHistorySpans) {
    SCOPED_TRACE(span.label);
    const HistoryPlot plot = BuildHistoryPlot(history, span.ms);
    // The newest sample is at 3'599'900, so a span of 40 minutes would begin at 1'199'900, the
    // last sample before the long hole. Shorter spans hold nothing from before the hole and so
    // show no gap.
    if (span.ms < 40 * 60'000) {
      EXPECT_TRUE(plot.gaps.empty());
      EXPECT_EQ(LineRuns(plot.satellites).size(), 1u);
      continue;
    }
    ASSERT_EQ(plot.gaps.size(), 1u);
    // The reported gap may be wider than the hole, but must cover all of it.
    EXPECT_LE(plot.gaps[0].from_ms, kT0 + 1'199'900);
    EXPECT_GE(plot.gaps[0].to_ms, kT0 + 1'230'000);
    for (const auto* line : {&plot.satellites, &plot.cno, &plot.drift}) {
      EXPECT_EQ(LineRuns(*line).size(), 2u);
    }
  }
}

TEST(HistoryPlot, SatellitesWithSignalComeFromTheEpochsThatHadANavSatOnly) {
  SampleHistory history;
  const uint8_t withSignal[] = {8, kNoSatelliteCount, kNoSatelliteCount, 9, kNoSatelliteCount};
  for (int i = 0; i < 5; ++i) {
    HistorySample s = At(i * 1000, 12, 30.0f, -100, 3);
    s.satellites_with_signal = withSignal[i];
    history.Add(s);
  }
  const HistoryPlot plot = BuildHistoryPlot(history, 10 * 60'000);
  // The point at 3000 carries no new-run mark: epochs without a count are skipped and the line
  // goes on across them, unlike a missing C/N0 or drift.
  EXPECT_EQ(plot.satellites_with_signal,
            (std::vector<PlotPoint>{{kT0, 8}, {kT0 + 3000, 9}}));
  EXPECT_EQ(plot.satellites.size(), 5u);
  // Over a day, the minute's bucket holds their minimum and maximum.
  const HistoryPlot day = BuildHistoryPlot(history, 24 * 60 * 60'000);
  // All five samples fall into one minute, whose range is 8 to 9. kNoSatelliteCount must not be
  // folded in, or it would show up as one of the two values.
  ASSERT_EQ(day.satellites_with_signal.size(), 2u);
  EXPECT_EQ(day.satellites_with_signal[0].value, 8);
  EXPECT_EQ(day.satellites_with_signal[1].value, 9);
}

TEST(HistoryPlot, SamplesOlderThanTheSpanAreLeftOut) {
  SampleHistory history;
  for (int i = 0; i <= 900; ++i) history.Add(At(i * 1000, 10, 30.0f, 0, 3));
  const HistoryPlot plot = BuildHistoryPlot(history, 10 * 60'000);
  // The newest sample is at 900 s, so the span starts at 300 s. Both ends are included, hence 601
  // samples and not 600.
  ASSERT_EQ(plot.satellites.size(), 601u);
  EXPECT_EQ(plot.satellites.front().t_ms, kT0 + 300'000);
}

TEST(HistoryPlot, LongSpansDrawTheMinuteBucketsAsMinMaxPairs) {
  SampleHistory history;
  // Two minutes: satellites 8..12 then a flat 20; C/N0 25..35; one shorted second in minute two.
  for (int i = 0; i < 60; ++i) {
    history.Add(At(i * 1000, static_cast<uint8_t>(8 + i % 5), 25.0f + static_cast<float>(i % 11),
                   -i, 3));
  }
  for (int i = 60; i < 120; ++i) history.Add(At(i * 1000, 20, 40.0f, 7, 3, i != 90, true));

  const HistoryPlot plot = BuildHistoryPlot(history, 6 * 3'600'000);
  EXPECT_TRUE(plot.decimated);
  // A bucket's points sit in the middle of its minute, the minimum first and the maximum at the
  // same time.
  const int64_t mid0 = kT0 + 30'000;
  const int64_t mid1 = kT0 + 60'000 + 30'000;
  // The second minute is flat at 20, and equal minimum and maximum give one point instead of a
  // pair.
  EXPECT_EQ(plot.satellites, (std::vector<PlotPoint>{{mid0, 8}, {mid0, 12}, {mid1, 20}}));
  EXPECT_EQ(plot.cno, (std::vector<PlotPoint>{{mid0, 25}, {mid0, 35}, {mid1, 40}}));
  EXPECT_EQ(plot.drift, (std::vector<PlotPoint>{{mid0, -59}, {mid0, 0}, {mid1, 7}}));
  // The minute with a shorted second is shaded whole.
  EXPECT_EQ(plot.antenna_shorted, (std::vector<TimeStretch>{{kT0 + 60'000, kT0 + 120'000}}));
  EXPECT_TRUE(plot.no_signal.empty());
  EXPECT_EQ(plot.fix, (std::vector<FixStretch>{{kT0, kT0 + 120'000, FixClass::ThreeD}}));
}

TEST(HistoryPlot, TooManySamplesForTheSpanAreFoldedOnTheFly) {
  SampleHistory history;
  // 10 Hz for ten minutes: 6,000 samples in the 10-minute span.
  for (int i = 0; i < 6000; ++i) history.Add(At(i * 100, static_cast<uint8_t>(i % 7), 30.0f, 0, 3));
  const HistoryPlot plot = BuildHistoryPlot(history, 10 * 60'000);
  EXPECT_TRUE(plot.decimated);
  // 600 ms buckets of six samples: each shows its minimum and maximum.
  EXPECT_LE(plot.satellites.size(), 2u * 1001u);
  EXPECT_GE(plot.satellites.size(), 2u * 999u);
  // Walking in steps of two relies on each bucket giving a pair. Six consecutive values of i % 7
  // are all different, so no full bucket is flat.
  for (std::size_t i = 0; i + 1 < plot.satellites.size(); i += 2) {
    EXPECT_EQ(plot.satellites[i].t_ms, plot.satellites[i + 1].t_ms);
    EXPECT_LT(plot.satellites[i].value, plot.satellites[i + 1].value);
  }
}

// Type 1 is drawn as 2D and type 4 as 3D. Values above 5 fall back to None, so an unknown type
// does not look like a fix.
TEST(FixClassOf, GroupsTheReceiversFixTypes) {
  const std::vector<std::pair<uint8_t, FixClass>> cases = {
      {0, FixClass::None},   {1, FixClass::TwoD},     {2, FixClass::TwoD},
      {3, FixClass::ThreeD}, {4, FixClass::ThreeD},   {5, FixClass::TimeOnly},
      {6, FixClass::None},   {255, FixClass::None},
  };
  for (const auto& [type, fix] : cases) EXPECT_EQ(FixClassOf(type), fix) << int(type);
}

}  // namespace
}  // namespace qtx
