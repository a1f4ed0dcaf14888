// What the history window draws for one span, as plain values: the points of the four lines,
// the fix type as a band, and the stretches with the antenna shorted or without a signal.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "history/history_sample.h"
#include "history/sample_history.h"

namespace qtx {

struct HistorySpanChoice {
  int64_t ms;
  const char* label;
};
inline constexpr std::array<HistorySpanChoice, 4> kHistorySpans{{
    {10 * 60'000, "10 min"},
    {60 * 60'000, "1 h"},
    {6 * 60 * 60'000, "6 h"},
    {24 * 60 * 60'000, "24 h"},
}};

// The fix types grouped as the band colours them.
enum class FixClass : uint8_t { None, TwoD, ThreeD, TimeOnly };
FixClass FixClassOf(uint8_t fix_type);

struct PlotPoint {
  int64_t t_ms = 0;
  double value = 0;
  // The line does not reach this point from the one before: no epochs came in between (a gap),
  // or the stretch between had no value for it.
  bool break_before = false;
  friend bool operator==(const PlotPoint&, const PlotPoint&) = default;
};

struct TimeStretch {
  int64_t from_ms = 0;
  int64_t to_ms = 0;
  friend bool operator==(const TimeStretch&, const TimeStretch&) = default;
};

struct FixStretch {
  int64_t from_ms = 0;
  int64_t to_ms = 0;
  FixClass fix = FixClass::None;
  friend bool operator==(const FixStretch&, const FixStretch&) = default;
};

struct HistoryPlot {
  int64_t from_ms = 0;  // the time axis: the span up to the newest sample
  int64_t to_ms = 0;
  bool decimated = false;  // points come in min/max pairs, one pair per bucket
  std::vector<PlotPoint> satellites;              // used in the solution (NAV-PVT numSV)
  std::vector<PlotPoint> satellites_with_signal;  // from the epochs that had a NAV-SAT
  std::vector<PlotPoint> cno;
  std::vector<PlotPoint> drift;
  std::vector<FixStretch> fix;
  std::vector<TimeStretch> antenna_shorted;
  std::vector<TimeStretch> no_signal;
  std::vector<TimeStretch> gaps;  // from the last epoch before each gap to the first after it
};

// The points cut into the runs a line is drawn through, at each break_before.
std::vector<std::vector<PlotPoint>> LineRuns(const std::vector<PlotPoint>& points);

// Above this many samples in the span the samples are folded into min/max pairs on the fly.
inline constexpr std::size_t kMaxPlottedSamples = 4000;
// A sample stands for the time until the next one, but for no longer than this.
inline constexpr int64_t kMaxSampleReachMs = kEpochGapMs;

// The plot of the last span_ms of history. Spans up to an hour come from the samples (folded
// when there are too many), longer ones from the minute buckets.
HistoryPlot BuildHistoryPlot(const SampleHistory& history, int64_t span_ms);

}  // namespace qtx
