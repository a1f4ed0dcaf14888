// What one device's receiver did over the last day: every epoch's sample in a ring of 24 h at
// 1 Hz, and min/max buckets of one minute over the same day, so the long spans stay cheap to
// draw and still cover the day when the receiver navigates faster than once a second. The
// memory is allocated once: a run of any length never grows it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "history/fixed_ring.h"
#include "history/history_sample.h"

namespace qtx {

class SampleHistory {
 public:
  static constexpr std::size_t kSampleCapacity = 86'400;  // 24 h at 1 Hz
  static constexpr int64_t kBucketMs = 60'000;
  static constexpr std::size_t kBucketCapacity = 24 * 60 + 1;  // the day and the minute under way

  SampleHistory();

  // Keeps the sample. A time before the newest kept one means the receiver's clock went back (a
  // restart with a wrong time, then corrected): the history starts again from it. A second
  // sample of the same instant is dropped.
  void Add(const HistorySample& sample);
  void Clear();

  const FixedRing<HistorySample>& Samples() const { return samples_; }
  const FixedRing<HistoryBucket>& Buckets() const { return buckets_; }
  // Epochs added since the history was made or cleared.
  uint64_t EpochsAdded() const { return added_; }
  // The memory of the ring and the buckets, the same from the first epoch on.
  std::size_t Bytes() const { return samples_.Bytes() + buckets_.Bytes(); }

  // Index of the first kept sample at or after utc_ms (Size() when there is none).
  std::size_t FirstSampleAtOrAfter(int64_t utc_ms) const;
  // The kept sample nearest to utc_ms, within max_distance_ms.
  std::optional<HistorySample> SampleNear(int64_t utc_ms, int64_t max_distance_ms) const;
  // The bucket holding utc_ms.
  std::optional<HistoryBucket> BucketAt(int64_t utc_ms) const;

 private:
  FixedRing<HistorySample> samples_;
  FixedRing<HistoryBucket> buckets_;
  uint64_t added_ = 0;
};

// The start of the bucket holding utc_ms (floor to the bucket length, also before 1970).
int64_t BucketStart(int64_t utc_ms, int64_t bucket_ms);

}  // namespace qtx
