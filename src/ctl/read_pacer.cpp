// Following the device around its epochs, batching in between.
#include "read_pacer.h"

#include <algorithm>

namespace qtx::ctl {

void ReadPacer::OnRead(int64_t nowMs, std::size_t reports, bool carried, bool navPvt) {
  if (reports >= kFullBatchReports) {
    batchMs_ = std::max(kShortestBatchMs, batchMs_ / 2);
  }
  if (navPvt) {
    // Two in one read (a backlog) tell nothing about the interval.
    if (lastNavPvtMs_ && nowMs - *lastNavPvtMs_ >= kFollowLeadMs) intervalMs_ = nowMs - *lastNavPvtMs_;
    lastNavPvtMs_ = nowMs;
    epochOutputIn_ = false;
    return;
  }
  if (!carried && lastNavPvtMs_) epochOutputIn_ = true;
}

std::optional<int64_t> ReadPacer::QuietForMs(int64_t nowMs) const {
  if (!lastNavPvtMs_) return std::nullopt;
  // What follows a NAV-PVT in its epoch needs no arrival of its own.
  if (!epochOutputIn_) return kEpochTailMs;
  if (!intervalMs_) return std::nullopt;
  if (*intervalMs_ < kShortestPacedIntervalMs) return std::nullopt;
  const int64_t followFrom = *lastNavPvtMs_ + *intervalMs_ - kFollowLeadMs;
  if (nowMs >= followFrom) return std::nullopt;  // due, or late: follow until it comes
  return std::min(followFrom - nowMs, batchMs_);
}

}  // namespace qtx::ctl
