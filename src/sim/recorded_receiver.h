// A recording played back as a simulated device's receiver: each piece goes out at its time in
// the recording, divided by the speed, but never before the device's reports can have carried
// the piece before it, so nothing is lost however fast it plays. Messages from the host are
// not answered: a recording sends what it holds.
#pragma once

#include <cstddef>
#include <cstdint>

#include "hid_device_model.h"
#include "receiver_recording.h"
#include "receiver_source.h"

namespace qtx::sim {

struct ReplayPace {
  double speed = 1.0;  // > 0: how much faster than recorded
  bool loop = false;   // start again after the last piece
};

class RecordedReceiver final : public ReceiverSource {
 public:
  // linkBytesPerMs: the receiver bytes the device's reports carry per millisecond.
  RecordedReceiver(ReceiverRecording recording, ReplayPace pace, std::size_t linkBytesPerMs);

  void PowerUp(int64_t nowMs) override;
  std::vector<TimedFrame> AdvanceTo(int64_t nowMs) override;
  int64_t NextOutputMs() const override { return nextMs_; }
  std::vector<TimedFrame> HandleMessage(uint8_t, uint8_t, std::span<const uint8_t>,
                                        int64_t) override {
    return {};
  }
  bool HasFix(int64_t simMs) const override;
  std::optional<uint8_t> RecordedStatus() const override { return status_; }

  // Pieces played so far, loops included.
  std::size_t PiecesPlayed() const { return played_; }

 private:
  void ScheduleNext();

  ReceiverRecording recording_;
  ReplayPace pace_;
  std::size_t linkBytesPerMs_;
  int64_t startMs_ = 0;     // when the current pass began
  std::size_t next_ = 0;    // the next piece to go out
  int64_t nextMs_ = 0;      // when it goes out; INT64_MAX at the end
  int64_t linkFreeMs_ = 0;  // when the reports will have carried what went out
  bool signal_ = false;     // the fix of the last piece out
  std::optional<uint8_t> status_;  // its status byte, from a report log
  std::size_t played_ = 0;
};

}  // namespace qtx::sim
