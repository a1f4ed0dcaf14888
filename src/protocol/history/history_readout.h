// The texts the history window shows for the values at one instant, and its time axis ticks.
#pragma once

#include <QLocale>
#include <QString>
#include <cstdint>
#include <vector>

#include "history/history_plot.h"
#include "history/history_sample.h"
#include "history/sample_history.h"

namespace qtx {

// "no fix", "dead reckoning", "2D", "3D", "3D + dead reckoning", "time only".
QString FixTypeText(uint8_t fix_type);
// The band's legend: "No fix", "2D", "3D", "Time only".
QString FixClassText(FixClass fix);

// 09:05:12 UTC · fix 3D · 18 satellites · C/N0 38.4 dB-Hz · drift -123 ns/s · antenna OK · signal OK
QString SampleReadout(const HistorySample& sample, const QLocale& locale);
// The same over a minute, each value as its minimum to its maximum.
QString BucketReadout(const HistoryBucket& bucket, const QLocale& locale);
// The values at utc_ms: the nearest sample, or where the samples no longer reach, the minute.
QString ReadoutAt(const SampleHistory& history, int64_t utc_ms, const QLocale& locale);

struct TimeTick {
  int64_t t_ms = 0;
  QString label;  // HH:MM in UTC
  friend bool operator==(const TimeTick&, const TimeTick&) = default;
};
// Ticks on whole minutes, 10 minutes or hours inside (from_ms, to_ms], about six to ten of them.
std::vector<TimeTick> TimeTicks(int64_t from_ms, int64_t to_ms);

}  // namespace qtx
