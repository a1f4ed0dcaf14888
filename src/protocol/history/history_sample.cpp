// Turning an epoch into its history sample, and folding samples into min/max buckets.
#include "history/history_sample.h"

#include <algorithm>
#include <cmath>

#include "gnss/nav_messages.h"

namespace qtx {

// Reduces a navigation epoch to a small fixed-size sample and gathers samples into buckets of
// extremes. HistorySampleFrom fills only the values the epoch has and leaves the others at their
// missing markers (NaN, kNoDrift, kNoSatelliteCount), which the bucket code tests before
// comparing. BucketOf must come first for a bucket, as it sets every minimum and maximum from a
// real sample; FoldInto then widens them.
std::optional<HistorySample> HistorySampleFrom(const NavEpoch& epoch) {
  if (!epoch.utc_valid) return std::nullopt;
  HistorySample sample;
  sample.utc_ms = epoch.utc_unix_ms;
  if (epoch.cno_avg_dbhz) sample.cno_avg_dbhz = static_cast<float>(*epoch.cno_avg_dbhz);
  if (epoch.drift_ns_per_s) {
    // clkD is a 32-bit count on the wire; anything else is clamped rather than wrapped.
    const double drift = std::clamp(std::round(*epoch.drift_ns_per_s), -2147483647.0, 2147483647.0);
    // The lower clamp is one above the int32 minimum, because that minimum is kNoDrift: a drift of
    // -3e9 becomes -2147483647 and still counts as a value.
    sample.drift_ns_per_s = static_cast<int32_t>(drift);
  }
  sample.satellites_used = epoch.satellites_used;
  // At most the chart's 32, so the count never meets the marker.
  if (epoch.satellites_with_signal) sample.satellites_with_signal = *epoch.satellites_with_signal;
  sample.fix_type = epoch.fix_type;
  sample.flags = static_cast<uint8_t>((epoch.fix_ok ? kSampleFixOk : 0) |
                                      (epoch.antenna_ok ? kSampleAntennaOk : 0) |
                                      (epoch.signal_ok ? kSampleSignalOk : 0));
  return sample;
}

HistoryBucket BucketOf(int64_t start_ms, const HistorySample& sample) {
  HistoryBucket bucket;
  bucket.start_ms = start_ms;
  bucket.first_ms = sample.utc_ms;
  bucket.last_ms = sample.utc_ms;
  bucket.samples = 1;
  if (sample.HasCno()) bucket.cno_min = bucket.cno_max = sample.cno_avg_dbhz;
  if (sample.HasDrift()) bucket.drift_min = bucket.drift_max = sample.drift_ns_per_s;
  bucket.satellites_min = bucket.satellites_max = sample.satellites_used;
  // Copied without a test: a missing count is the same marker in sample and bucket, so it stays
  // missing.
  bucket.signal_satellites_min = bucket.signal_satellites_max = sample.satellites_with_signal;
  bucket.fix_type_min = bucket.fix_type_max = sample.fix_type;
  bucket.flags_all = bucket.flags_any = sample.flags;
  return bucket;
}

// Expects a bucket that already holds a sample. In a default one the zero minima for satellites
// and fix type would never rise.
void FoldInto(HistoryBucket& bucket, const HistorySample& sample) {
  bucket.first_ms = std::min(bucket.first_ms, sample.utc_ms);
  bucket.last_ms = std::max(bucket.last_ms, sample.utc_ms);
  ++bucket.samples;
  if (sample.HasCno()) {
    bucket.cno_min = bucket.HasCno() ? std::min(bucket.cno_min, sample.cno_avg_dbhz)
                                     : sample.cno_avg_dbhz;
    // Tests cno_max itself, since cno_min was set just above and HasCno() is already true here.
    // std::max with a NaN first argument would keep the NaN.
    bucket.cno_max = std::isnan(bucket.cno_max) ? sample.cno_avg_dbhz
                                                : std::max(bucket.cno_max, sample.cno_avg_dbhz);
  }
  if (sample.HasDrift()) {
    // kNoDrift is the lowest int32, so without this test it would win every minimum.
    bucket.drift_min = bucket.HasDrift() ? std::min(bucket.drift_min, sample.drift_ns_per_s)
                                         : sample.drift_ns_per_s;
    bucket.drift_max = bucket.drift_max == kNoDrift
                           ? sample.drift_ns_per_s
                           : std::max(bucket.drift_max, sample.drift_ns_per_s);
  }
  bucket.satellites_min = std::min(bucket.satellites_min, sample.satellites_used);
  bucket.satellites_max = std::max(bucket.satellites_max, sample.satellites_used);
  if (sample.HasSatellitesWithSignal()) {
    // Read once, before the minimum changes, because both lines below depend on it. With the
    // marker 255 in the bucket and 12 in the sample both ends become 12; a plain maximum would
    // stay at 255.
    const bool had = bucket.HasSatellitesWithSignal();
    bucket.signal_satellites_min =
        had ? std::min(bucket.signal_satellites_min, sample.satellites_with_signal)
            : sample.satellites_with_signal;
    bucket.signal_satellites_max =
        had ? std::max(bucket.signal_satellites_max, sample.satellites_with_signal)
            : sample.satellites_with_signal;
  }
  bucket.fix_type_min = std::min(bucket.fix_type_min, sample.fix_type);
  bucket.fix_type_max = std::max(bucket.fix_type_max, sample.fix_type);
  // Flags 0x07 followed by 0x05 leave flags_all at 0x05 and flags_any at 0x07.
  bucket.flags_all &= sample.flags;
  bucket.flags_any |= sample.flags;
}

}  // namespace qtx
