// One bad condition of a clock (signal lost, antenna shorted, ...) with its flaps debounced.
//
// A condition counts once the stretch from its first bad report to its latest bad instant lasts
// the hold time, brief returns to the good state shorter than the hold time included; it ends
// at the start of the first good stretch that lasts the hold time. So a bad stretch shorter than the hold time is no event, a
// burst of flaps is one event from its first bad report to its last return, and the start and
// end are the instants the device showed them, not the later instants the hold decided them.
#pragma once

#include <cstdint>
#include <optional>

namespace qtx::events {

inline constexpr int64_t kDefaultHoldMs = 3000;

class DebouncedCondition {
 public:
  struct Change {
    enum class Kind { Started, Ended } kind;
    int64_t startMs;
    int64_t endMs;  // equals startMs for Started
  };

  explicit DebouncedCondition(int64_t holdMs = kDefaultHoldMs) : holdMs_(holdMs) {}

  // The device reported the condition as bad or good at atMs (never earlier than a previous
  // report); the change this report or the time passed decides, if any.
  std::optional<Change> Observe(bool bad, int64_t atMs) {
    std::optional<Change> change = Advance(atMs);
    if (bad) {
      if (!candidateStart_) candidateStart_ = atMs;
      goodSince_.reset();
    } else if (candidateStart_ && !goodSince_) {
      goodSince_ = atMs;
    }
    if (!change) change = Advance(atMs);
    return change;
  }
  // Time passed without a report: a bad or good stretch may have lasted the hold time by now.
  std::optional<Change> Tick(int64_t nowMs) { return Advance(nowMs); }

  // The condition counts now (its Started was handed out and its Ended not yet).
  bool Active() const { return active_; }
  // Where the counted condition started; nullopt while it does not count.
  std::optional<int64_t> ActiveSinceMs() const {
    return active_ ? candidateStart_ : std::nullopt;
  }
  // The device is gone or its reports stopped meaning anything: the condition, counted or not,
  // ends at atMs without waiting for a hold.
  std::optional<Change> Close(int64_t atMs) {
    std::optional<Change> change;
    if (active_) change = Change{Change::Kind::Ended, *candidateStart_, goodSince_.value_or(atMs)};
    active_ = false;
    candidateStart_.reset();
    goodSince_.reset();
    return change;
  }
  int64_t HoldMs() const { return holdMs_; }

 private:
  std::optional<Change> Advance(int64_t nowMs) {
    if (!candidateStart_) return std::nullopt;
    if (goodSince_ && nowMs - *goodSince_ >= holdMs_) {
      std::optional<Change> change;
      if (active_) change = Change{Change::Kind::Ended, *candidateStart_, *goodSince_};
      active_ = false;
      candidateStart_.reset();
      goodSince_.reset();
      return change;
    }
    // Counted once the stretch from its start to its latest bad instant lasts the hold time.
    const int64_t lastBadMs = goodSince_.value_or(nowMs);
    if (!active_ && lastBadMs - *candidateStart_ >= holdMs_) {
      active_ = true;
      return Change{Change::Kind::Started, *candidateStart_, *candidateStart_};
    }
    return std::nullopt;
  }

  int64_t holdMs_;
  bool active_ = false;
  std::optional<int64_t> candidateStart_;
  std::optional<int64_t> goodSince_;
};

}  // namespace qtx::events
