// Readout texts and time-axis ticks of the history window.
#include "history/history_readout.h"

#include <QDateTime>
#include <QStringList>
#include <QTimeZone>
#include <array>

namespace qtx {

namespace {

constexpr int64_t kMinuteMs = 60'000;
// A time further than this from any sample gets the readout of its minute instead.
constexpr int64_t kSampleReadoutReachMs = 5'000;
constexpr QChar kSeparator(0x00B7);  // middle dot

QDateTime Utc(int64_t utc_ms) { return QDateTime::fromMSecsSinceEpoch(utc_ms, QTimeZone::utc()); }

QString Join(const QStringList& parts) {
  return parts.join(QStringLiteral(" ") + kSeparator + QStringLiteral(" "));
}

// Compares the formatted texts, not the values: C/N0 of 41.96 and 42.04 both round to 42.0 and
// show as one number.
QString Range(const QString& min, const QString& max) {
  return min == max ? min : min + QStringLiteral(" to ") + max;
}

QString Cno(double value, const QLocale& locale) { return locale.toString(value, 'f', 1); }

}  // namespace

// Names the raw fix type, finer than FixClassText, which keeps types 3 and 4 together as 3D. A
// number outside the table stays visible, 7 as "type 7".
QString FixTypeText(uint8_t fix_type) {
  switch (fix_type) {
    case 0: return QStringLiteral("no fix");
    case 1: return QStringLiteral("dead reckoning");
    case 2: return QStringLiteral("2D");
    case 3: return QStringLiteral("3D");
    case 4: return QStringLiteral("3D + dead reckoning");
    case 5: return QStringLiteral("time only");
    default: return QStringLiteral("type %1").arg(fix_type);
  }
}

QString FixClassText(FixClass fix) {
  switch (fix) {
    case FixClass::None: return QStringLiteral("No fix");
    case FixClass::TwoD: return QStringLiteral("2D fix");
    case FixClass::ThreeD: return QStringLiteral("3D fix");
    case FixClass::TimeOnly: return QStringLiteral("Time only");
  }
  // Reached only by a value outside the enumerators. Without a default case the compiler can warn
  // when a new class lacks a text.
  return {};
}

QString SampleReadout(const HistorySample& s, const QLocale& locale) {
  QStringList parts;
  parts << Utc(s.utc_ms).toString(QStringLiteral("HH:mm:ss")) + QStringLiteral(" UTC");
  parts << QStringLiteral("fix ") + FixTypeText(s.fix_type);
  parts << QStringLiteral("%1 satellites used").arg(s.satellites_used);
  // Values the epoch did not carry are left out, so a missing one is not mistaken for a measured
  // 0.
  if (s.HasSatellitesWithSignal()) {
    parts << QStringLiteral("%1 with signal").arg(s.satellites_with_signal);
  }
  if (s.HasCno()) parts << QStringLiteral("C/N0 %1 dB-Hz").arg(Cno(s.cno_avg_dbhz, locale));
  if (s.HasDrift()) parts << QStringLiteral("drift %1 ns/s").arg(locale.toString(s.drift_ns_per_s));
  parts << (s.AntennaOk() ? QStringLiteral("antenna OK") : QStringLiteral("antenna shorted"));
  parts << (s.SignalOk() ? QStringLiteral("signal OK") : QStringLiteral("no signal"));
  return Join(parts);
}

QString BucketReadout(const HistoryBucket& b, const QLocale& locale) {
  QStringList parts;
  parts << Utc(b.start_ms).toString(QStringLiteral("HH:mm")) + QStringLiteral(" UTC, the minute");
  parts << QStringLiteral("fix ") + Range(FixTypeText(b.fix_type_min), FixTypeText(b.fix_type_max));
  parts << Range(QString::number(b.satellites_min), QString::number(b.satellites_max)) +
               QStringLiteral(" satellites used");
  if (b.HasSatellitesWithSignal()) {
    parts << Range(QString::number(b.signal_satellites_min),
                   QString::number(b.signal_satellites_max)) +
                 QStringLiteral(" with signal");
  }
  if (b.HasCno()) {
    parts << QStringLiteral("C/N0 ") + Range(Cno(b.cno_min, locale), Cno(b.cno_max, locale)) +
                 QStringLiteral(" dB-Hz");
  }
  if (b.HasDrift()) {
    parts << QStringLiteral("drift ") +
                 Range(locale.toString(b.drift_min), locale.toString(b.drift_max)) +
                 QStringLiteral(" ns/s");
  }
  // Three outcomes from two masks: the bit in flags_all means good throughout, only in flags_any
  // means good for part of the minute, and in neither means bad throughout. With the antenna bit
  // set in 59 of 60 samples, the text is "antenna shorted at times".
  const auto flag = [&](uint8_t bit, const char* ok, const char* bad, const char* mixed) {
    if ((b.flags_all & bit) != 0) return QString::fromUtf8(ok);
    return QString::fromUtf8((b.flags_any & bit) != 0 ? mixed : bad);
  };
  parts << flag(kSampleAntennaOk, "antenna OK", "antenna shorted", "antenna shorted at times");
  parts << flag(kSampleSignalOk, "signal OK", "no signal", "signal lost at times");
  return Join(parts);
}

// Prefers the single sample near the time and falls back to the minute's ranges, as when the
// samples no longer reach back that far. With neither, the text is empty.
QString ReadoutAt(const SampleHistory& history, int64_t utc_ms, const QLocale& locale) {
  if (const auto sample = history.SampleNear(utc_ms, kSampleReadoutReachMs)) {
    return SampleReadout(*sample, locale);
  }
  if (const auto bucket = history.BucketAt(utc_ms)) return BucketReadout(*bucket, locale);
  return {};
}

std::vector<TimeTick> TimeTicks(int64_t from_ms, int64_t to_ms) {
  constexpr std::array<int64_t, 11> kStepsMin{1, 2, 5, 10, 15, 30, 60, 120, 180, 360, 720};
  std::vector<TimeTick> ticks;
  if (to_ms <= from_ms) return ticks;
  // Takes the smallest step that fits at most 10 whole times into the span, with 12 hours as the
  // fallback for longer ones. One hour gives 60, 30 and 12 for steps of 1, 2 and 5 minutes, then 6
  // for 10 minutes, which is chosen.
  int64_t step = kStepsMin.back() * kMinuteMs;
  for (int64_t minutes : kStepsMin) {
    if ((to_ms - from_ms) / (minutes * kMinuteMs) <= 10) {
      step = minutes * kMinuteMs;
      break;
    }
  }
  // Starts one step after the boundary at or before from_ms, so the left edge itself gets no tick
  // while to_ms can. From 10:03 to 11:03 in 10 minute steps, the ticks run from 10:10 to 11:00.
  for (int64_t t = BucketStart(from_ms, step) + step; t <= to_ms; t += step) {
    ticks.push_back({t, Utc(t).toString(QStringLiteral("HH:mm"))});
  }
  return ticks;
}

}  // namespace qtx
