// The day of samples and minute buckets of one device.
#include "history/sample_history.h"

#include <algorithm>
#include <cstdlib>

namespace qtx {

int64_t BucketStart(int64_t utc_ms, int64_t bucket_ms) {
  const int64_t q = utc_ms / bucket_ms;
  return (utc_ms % bucket_ms < 0 ? q - 1 : q) * bucket_ms;
}

SampleHistory::SampleHistory() : samples_(kSampleCapacity), buckets_(kBucketCapacity) {}

void SampleHistory::Clear() {
  samples_.Clear();
  buckets_.Clear();
  added_ = 0;
}

void SampleHistory::Add(const HistorySample& sample) {
  if (!samples_.Empty()) {
    // The same epoch twice (a repeated message) is kept once.
    if (sample.utc_ms == samples_.Back().utc_ms) return;
    if (sample.utc_ms < samples_.Back().utc_ms) Clear();
  }
  samples_.Push(sample);
  ++added_;
  const int64_t start = BucketStart(sample.utc_ms, kBucketMs);
  if (!buckets_.Empty() && buckets_.Back().start_ms == start) {
    FoldInto(buckets_.Back(), sample);
  } else {
    buckets_.Push(BucketOf(start, sample));
  }
}

std::size_t SampleHistory::FirstSampleAtOrAfter(int64_t utc_ms) const {
  // The ring is in time order: a binary search over its logical indices.
  std::size_t lo = 0;
  std::size_t hi = samples_.Size();
  while (lo < hi) {
    const std::size_t mid = lo + (hi - lo) / 2;
    if (samples_[mid].utc_ms < utc_ms) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  return lo;
}

std::optional<HistorySample> SampleHistory::SampleNear(int64_t utc_ms,
                                                       int64_t max_distance_ms) const {
  if (samples_.Empty()) return std::nullopt;
  const std::size_t after = FirstSampleAtOrAfter(utc_ms);
  std::optional<HistorySample> best;
  int64_t bestDistance = max_distance_ms;
  for (std::size_t i : {after, after - 1}) {
    if (i >= samples_.Size()) continue;  // after - 1 wraps to a huge index when after is 0
    const int64_t distance = std::llabs(samples_[i].utc_ms - utc_ms);
    if (distance <= bestDistance) {
      best = samples_[i];
      bestDistance = distance;
    }
  }
  return best;
}

std::optional<HistoryBucket> SampleHistory::BucketAt(int64_t utc_ms) const {
  const int64_t start = BucketStart(utc_ms, kBucketMs);
  for (std::size_t i = buckets_.Size(); i-- > 0;) {
    if (buckets_[i].start_ms == start) return buckets_[i];
    if (buckets_[i].start_ms < start) break;
  }
  return std::nullopt;
}

}  // namespace qtx
