// Playing a recording back at its own pace, or faster.
#include "recorded_receiver.h"

#include <algorithm>
#include <cmath>

namespace qtx::sim {

RecordedReceiver::RecordedReceiver(ReceiverRecording recording, ReplayPace pace,
                                   std::size_t linkBytesPerMs)
    : recording_(std::move(recording)),
      pace_(pace),
      linkBytesPerMs_(std::max<std::size_t>(linkBytesPerMs, 1)) {
  // Written as a negation so that NaN falls back to 1.0 along with zero and negative speeds; the
  // speed is a divisor below.
  if (!(pace_.speed > 0)) pace_.speed = 1.0;
}

// Leaves played_ alone, so PiecesPlayed keeps counting across power-ups.
void RecordedReceiver::PowerUp(int64_t nowMs) {
  startMs_ = nowMs;
  linkFreeMs_ = nowMs;
  next_ = 0;
  signal_ = false;
  status_.reset();
  ScheduleNext();
}

void RecordedReceiver::ScheduleNext() {
  if (next_ >= recording_.pieces.size()) {
    nextMs_ = kNeverMs;
    return;
  }
  // Rounding up keeps a piece from going out early: one recorded at 1000 ms plays 334 ms into the
  // pass at speed 3.
  const auto paced = static_cast<int64_t>(
      std::ceil(static_cast<double>(recording_.pieces[next_].atMs) / pace_.speed));
  nextMs_ = std::max(startMs_ + paced, linkFreeMs_);
}

std::vector<TimedFrame> RecordedReceiver::AdvanceTo(int64_t nowMs) {
  std::vector<TimedFrame> out;
  while (nextMs_ <= nowMs) {
    const RecordedPiece& piece = recording_.pieces[next_];
    out.push_back(TimedFrame{nextMs_, piece.bytes});
    // Rounded up, so 100 bytes at 64 per ms hold the link for 2 ms. A non-empty piece takes at
    // least 1 ms, which moves nextMs_ forward each time and lets this loop end even when the
    // recording repeats.
    const auto carried = static_cast<int64_t>((piece.bytes.size() + linkBytesPerMs_ - 1) /
                                              linkBytesPerMs_);
    linkFreeMs_ = nextMs_ + carried;
    signal_ = piece.signal;
    status_ = piece.status;
    ++played_;
    ++next_;
    if (next_ == recording_.pieces.size() && pace_.loop) {
      // The next pass begins one period after the last piece, as the next epoch would.
      const int64_t passMs = recording_.pieces.back().atMs + recording_.periodMs;
      // Counted from the previous start, not from nowMs, so a late call does not shift the pace.
      startMs_ += static_cast<int64_t>(std::ceil(static_cast<double>(passMs) / pace_.speed));
      next_ = 0;
    }
    ScheduleNext();
  }
  return out;
}

bool RecordedReceiver::HasFix(int64_t /*simMs*/) const { return signal_; }

}  // namespace qtx::sim
