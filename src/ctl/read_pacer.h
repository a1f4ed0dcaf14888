// When a long-running reader needs to follow a device's reports as they arrive, and when it may
// leave them queued and read them in batches. The device sends a status report every few
// milliseconds whether or not its receiver says anything, but only the receiver's epoch output
// needs its arrival taken: once two NAV-PVT have shown the epoch interval, the reader follows
// from kFollowLeadMs before the next NAV-PVT is due until it is in, takes the rest of the epoch's
// output kEpochTailMs later in one read (or a few), and reads in batches until the next one, at most kBatchReadMs apart and half as far each time a batch fills half
// of the queue the device keeps per reader (64 reports), so none is lost. A NAV-PVT that comes
// while the reader is batching is read late; its stamp says so.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

namespace qtx::ctl {

inline constexpr int64_t kFollowLeadMs = 25;
inline constexpr int64_t kEpochTailMs = 15;  // the rest of an epoch, one report a millisecond
inline constexpr int64_t kBatchReadMs = 200;  // 25 of the simulated device's 8 ms reports
inline constexpr int64_t kShortestBatchMs = 20;
inline constexpr std::size_t kFullBatchReports = 32;  // half the device's queue
// Epochs closer together than this are followed throughout: batching would save little.
inline constexpr int64_t kShortestPacedIntervalMs = 200;

class ReadPacer {
 public:
  // A read of reports returned at nowMs; carried: it held receiver bytes; navPvt: it completed a
  // NAV-PVT.
  void OnRead(int64_t nowMs, std::size_t reports, bool carried, bool navPvt);
  // How long from nowMs the reports may stay queued (at most the batch interval); nothing:
  // follow them now.
  std::optional<int64_t> QuietForMs(int64_t nowMs) const;
  // The device is new or back: nothing is known about its epochs.
  void Reset() { *this = ReadPacer(); }

 private:
  std::optional<int64_t> lastNavPvtMs_;
  std::optional<int64_t> intervalMs_;
  bool epochOutputIn_ = false;  // a read without receiver bytes came after the last NAV-PVT
  int64_t batchMs_ = kBatchReadMs;
};

}  // namespace qtx::ctl
