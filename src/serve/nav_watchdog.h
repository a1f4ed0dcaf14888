// Notices when the receiver has stopped sending NAV-PVT while the device is open, for example
// because another program switched the navigation messages off, so they can be switched on again.
#pragma once

#include <cstdint>
#include <optional>

namespace qtx::serve {

inline constexpr int64_t kNavSilenceLimitMs = 5000;

class NavWatchdog {
 public:
  explicit NavWatchdog(int64_t limitMs = kNavSilenceLimitMs) : limitMs_(limitMs) {}

  // The device was opened and the messages switched on at nowMs.
  void Start(int64_t nowMs) { since_ = nowMs; }
  // The device is gone; nothing is due until the next Start.
  void Stop() { since_.reset(); }
  void OnNavPvt(int64_t nowMs) {
    if (since_) since_ = nowMs;
  }
  // True once per silence of limitMs: the caller switches the messages on again, and the next
  // silence is counted from nowMs.
  bool Expired(int64_t nowMs) {
    if (!since_ || nowMs - *since_ < limitMs_) return false;
    since_ = nowMs;
    return true;
  }
  bool Running() const { return since_.has_value(); }

 private:
  int64_t limitMs_;
  std::optional<int64_t> since_;
};

}  // namespace qtx::serve
