// One navigation epoch as the history keeps it: a fixed number of bytes, and the min/max bucket
// that older epochs are folded into.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

namespace qtx {

struct NavEpoch;

// Bits of HistorySample::flags.
inline constexpr uint8_t kSampleFixOk = 0x01;
inline constexpr uint8_t kSampleAntennaOk = 0x02;
inline constexpr uint8_t kSampleSignalOk = 0x04;

inline constexpr int32_t kNoDrift = std::numeric_limits<int32_t>::min();
inline constexpr uint8_t kNoSatelliteCount = 0xFF;  // the epoch had no NAV-SAT

// Longer than this between two epochs is a gap (device unplugged, receiver silent): the plot
// draws no line across it and a recording marks it.
inline constexpr int64_t kEpochGapMs = 5'000;

struct HistorySample {
  int64_t utc_ms = 0;                                         // receiver UTC, ms since 1970
  float cno_avg_dbhz = std::numeric_limits<float>::quiet_NaN();  // NaN: no satellite used
  int32_t drift_ns_per_s = kNoDrift;                          // NAV-CLOCK clkD; kNoDrift: none
  uint8_t satellites_used = 0;                       // NAV-PVT numSV
  uint8_t satellites_with_signal = kNoSatelliteCount;  // NAV-SAT, as the chart counts them
  uint8_t fix_type = 0;
  uint8_t flags = 0;

  bool HasCno() const { return !std::isnan(cno_avg_dbhz); }
  bool HasDrift() const { return drift_ns_per_s != kNoDrift; }
  bool HasSatellitesWithSignal() const { return satellites_with_signal != kNoSatelliteCount; }
  bool AntennaOk() const { return (flags & kSampleAntennaOk) != 0; }
  bool SignalOk() const { return (flags & kSampleSignalOk) != 0; }
};
// 86,400 of these are kept per device: keep the size fixed and small.
static_assert(sizeof(HistorySample) == 24);

// The epoch's sample; nothing without a valid UTC time, which the time axis needs.
std::optional<HistorySample> HistorySampleFrom(const NavEpoch& epoch);

// The true minimum and maximum of every value over the samples of one stretch of time.
struct HistoryBucket {
  int64_t start_ms = 0;  // the bucket's first instant
  int64_t first_ms = 0;  // its first and last sample
  int64_t last_ms = 0;
  uint32_t samples = 0;
  float cno_min = std::numeric_limits<float>::quiet_NaN();  // NaN: no sample had a value
  float cno_max = std::numeric_limits<float>::quiet_NaN();
  int32_t drift_min = kNoDrift;  // kNoDrift: no sample had a value
  int32_t drift_max = kNoDrift;
  uint8_t satellites_min = 0;
  uint8_t satellites_max = 0;
  uint8_t signal_satellites_min = kNoSatelliteCount;  // kNoSatelliteCount: no sample had a NAV-SAT
  uint8_t signal_satellites_max = kNoSatelliteCount;
  uint8_t fix_type_min = 0;
  uint8_t fix_type_max = 0;
  uint8_t flags_all = 0;  // set where every sample had the flag
  uint8_t flags_any = 0;  // set where some sample had it

  bool HasCno() const { return !std::isnan(cno_min); }
  bool HasDrift() const { return drift_min != kNoDrift; }
  bool HasSatellitesWithSignal() const { return signal_satellites_min != kNoSatelliteCount; }
};

// A new bucket at start_ms holding sample.
HistoryBucket BucketOf(int64_t start_ms, const HistorySample& sample);
// Adds sample to bucket's minima, maxima and flags.
void FoldInto(HistoryBucket& bucket, const HistorySample& sample);

}  // namespace qtx
