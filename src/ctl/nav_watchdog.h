// Notices when the receiver has stopped sending NAV-PVT while the device is open, for example
// because another program switched the navigation messages off, so they can be switched on again.
// Once two NAV-PVT have shown the receiver's epoch interval, half an epoch past a missed one is a
// silence; before that, and after each switch-on it caused, limitMs is.
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>

namespace qtx::serve {

inline constexpr int64_t kNavSilenceLimitMs = 5000;
// The shortest silence counted even for a fast receiver, so a backlog read is never one.
inline constexpr int64_t kNavSilenceFloorMs = 500;

class NavWatchdog {
 public:
  explicit NavWatchdog(int64_t limitMs = kNavSilenceLimitMs) : limitMs_(limitMs) {}

  // The device was opened and the messages switched on at nowMs.
  void Start(int64_t nowMs) {
    since_ = nowMs;
    lastNavPvt_.reset();
    intervalMs_.reset();
  }
  // The device is gone; nothing is due until the next Start.
  void Stop() { since_.reset(); }
  void OnNavPvt(int64_t nowMs) {
    if (!since_) return;
    if (lastNavPvt_ && nowMs > *lastNavPvt_) intervalMs_ = nowMs - *lastNavPvt_;
    lastNavPvt_ = nowMs;
    since_ = nowMs;
  }
  // True once per silence: the caller switches the messages on again, and the next silence is
  // counted from nowMs with the long limit until the epochs show their interval again.
  bool Expired(int64_t nowMs) {
    if (!since_ || nowMs - *since_ < SilenceMs()) return false;
    Start(nowMs);
    return true;
  }
  bool Running() const { return since_.has_value(); }
  // How long a silence lasts before it counts.
  int64_t SilenceMs() const {
    if (!intervalMs_) return limitMs_;
    return std::clamp(*intervalMs_ + *intervalMs_ / 2, kNavSilenceFloorMs, limitMs_);
  }

 private:
  int64_t limitMs_;
  std::optional<int64_t> since_;
  std::optional<int64_t> lastNavPvt_;
  std::optional<int64_t> intervalMs_;
};

}  // namespace qtx::serve
