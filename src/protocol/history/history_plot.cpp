// Building the plot of one span from the samples or the minute buckets.
#include "history/history_plot.h"

#include <algorithm>

namespace qtx {

namespace {

constexpr int64_t kOneHourMs = 60 * 60'000;
constexpr int64_t kFoldedBucketsPerSpan = 1000;

// A stretch of time and the values over it: one sample, or the min/max of a bucket.
struct Cell {
  int64_t from_ms;
  int64_t to_ms;
  HistoryBucket values;
};

void AddStretch(std::vector<TimeStretch>& out, int64_t from, int64_t to) {
  if (!out.empty() && out.back().to_ms >= from) {
    out.back().to_ms = std::max(out.back().to_ms, to);
  } else {
    out.push_back({from, to});
  }
}

void AddFix(std::vector<FixStretch>& out, int64_t from, int64_t to, FixClass fix) {
  if (!out.empty() && out.back().fix == fix && out.back().to_ms >= from) {
    out.back().to_ms = std::max(out.back().to_ms, to);
  } else {
    out.push_back({from, to, fix});
  }
}

// One line of the plot and whether its next point starts a new run.
struct Line {
  std::vector<PlotPoint>& points;
  bool broken = false;
};

// A bucket's minimum, then its maximum where it differs, both at the bucket's middle.
void AddPair(Line& line, int64_t t, double min, double max) {
  line.points.push_back({t, min, line.broken && !line.points.empty()});
  line.broken = false;
  if (max != min) line.points.push_back({t, max});
}

void Plot(HistoryPlot& plot, const std::vector<Cell>& cells) {
  Line satellites{plot.satellites};
  Line withSignal{plot.satellites_with_signal};
  Line cno{plot.cno};
  Line drift{plot.drift};
  const Cell* previous = nullptr;
  for (const Cell& cell : cells) {
    const HistoryBucket& v = cell.values;
    if (previous != nullptr && v.first_ms - previous->values.last_ms > kEpochGapMs) {
      plot.gaps.push_back({previous->values.last_ms, v.first_ms});
      satellites.broken = withSignal.broken = cno.broken = drift.broken = true;
    }
    previous = &cell;
    const int64_t t = cell.values.samples == 1 ? v.first_ms : cell.from_ms + (cell.to_ms - cell.from_ms) / 2;
    AddPair(satellites, t, v.satellites_min, v.satellites_max);
    // Only the epochs with a NAV-SAT count them: the line joins those across the others.
    if (v.HasSatellitesWithSignal()) {
      AddPair(withSignal, t, v.signal_satellites_min, v.signal_satellites_max);
    }
    if (v.HasCno()) {
      AddPair(cno, t, v.cno_min, v.cno_max);
    } else {
      cno.broken = true;
    }
    if (v.HasDrift()) {
      AddPair(drift, t, v.drift_min, v.drift_max);
    } else {
      drift.broken = true;
    }
    // A bucket shows its worst fix and any moment of a shorted antenna or a lost signal.
    AddFix(plot.fix, cell.from_ms, cell.to_ms, FixClassOf(v.fix_type_min));
    if ((v.flags_all & kSampleAntennaOk) == 0) AddStretch(plot.antenna_shorted, cell.from_ms, cell.to_ms);
    if ((v.flags_all & kSampleSignalOk) == 0) AddStretch(plot.no_signal, cell.from_ms, cell.to_ms);
  }
}

// Each sample from first on, as a cell reaching to the next sample.
std::vector<Cell> SampleCells(const SampleHistory& history, std::size_t first) {
  const auto& samples = history.Samples();
  std::vector<Cell> cells;
  cells.reserve(samples.Size() - first);
  for (std::size_t i = first; i < samples.Size(); ++i) {
    const HistorySample& s = samples[i];
    int64_t reach = kMaxSampleReachMs;
    if (i + 1 < samples.Size()) {
      reach = std::min(reach, samples[i + 1].utc_ms - s.utc_ms);
    } else if (i > 0) {
      reach = std::min(reach, s.utc_ms - samples[i - 1].utc_ms);
    } else {
      reach = 1000;
    }
    cells.push_back({s.utc_ms, s.utc_ms + reach, BucketOf(s.utc_ms, s)});
  }
  return cells;
}

// The samples from first on, folded into buckets of bucket_ms.
std::vector<Cell> FoldedCells(const SampleHistory& history, std::size_t first, int64_t bucket_ms) {
  const auto& samples = history.Samples();
  std::vector<Cell> cells;
  for (std::size_t i = first; i < samples.Size(); ++i) {
    const HistorySample& s = samples[i];
    const int64_t start = BucketStart(s.utc_ms, bucket_ms);
    if (!cells.empty() && cells.back().from_ms == start) {
      FoldInto(cells.back().values, s);
    } else {
      cells.push_back({start, start + bucket_ms, BucketOf(start, s)});
    }
  }
  return cells;
}

std::vector<Cell> StoredCells(const SampleHistory& history, int64_t from_ms) {
  const auto& buckets = history.Buckets();
  std::vector<Cell> cells;
  for (std::size_t i = 0; i < buckets.Size(); ++i) {
    const HistoryBucket& b = buckets[i];
    if (b.start_ms + SampleHistory::kBucketMs <= from_ms) continue;
    // The minute under way reaches only as far as its samples do.
    const int64_t to = std::min(b.start_ms + SampleHistory::kBucketMs, b.last_ms + kMaxSampleReachMs);
    cells.push_back({b.start_ms, to, b});
  }
  return cells;
}

}  // namespace

std::vector<std::vector<PlotPoint>> LineRuns(const std::vector<PlotPoint>& points) {
  std::vector<std::vector<PlotPoint>> runs;
  for (const PlotPoint& p : points) {
    if (runs.empty() || p.break_before) runs.emplace_back();
    runs.back().push_back(p);
  }
  return runs;
}

FixClass FixClassOf(uint8_t fix_type) {
  switch (fix_type) {
    case 1:  // dead reckoning only
    case 2: return FixClass::TwoD;
    case 3:
    case 4: return FixClass::ThreeD;  // 3D, also with dead reckoning
    case 5: return FixClass::TimeOnly;
    default: return FixClass::None;
  }
}

HistoryPlot BuildHistoryPlot(const SampleHistory& history, int64_t span_ms) {
  HistoryPlot plot;
  const auto& samples = history.Samples();
  if (samples.Empty()) return plot;
  plot.to_ms = samples.Back().utc_ms;
  plot.from_ms = plot.to_ms - span_ms;

  const std::size_t first = history.FirstSampleAtOrAfter(plot.from_ms);
  // The samples serve the short spans as long as they reach back over the whole span.
  // (the ring holds older samples than the span, or has lost none the buckets still hold).
  const bool samplesCover =
      first > 0 || history.Buckets().Empty() || samples[0].utc_ms <= history.Buckets()[0].first_ms;
  std::vector<Cell> cells;
  if (span_ms <= kOneHourMs && samplesCover) {
    if (samples.Size() - first <= kMaxPlottedSamples) {
      cells = SampleCells(history, first);
    } else {
      cells = FoldedCells(history, first, std::max<int64_t>(span_ms / kFoldedBucketsPerSpan, 1));
      plot.decimated = true;
    }
  } else {
    cells = StoredCells(history, plot.from_ms);
    plot.decimated = true;
  }
  Plot(plot, cells);
  return plot;
}

}  // namespace qtx
