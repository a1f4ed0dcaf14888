// Everything kept for one device while the program runs: its day of samples and its recording.
#pragma once

#include <string>

#include "history/epoch_recorder.h"
#include "history/history_events.h"
#include "history/sample_history.h"

namespace qtx {

struct NavEpoch;

class DeviceHistory {
 public:
  explicit DeviceHistory(std::string serial) : serial_(serial), events_(std::move(serial)) {}

  const std::string& Serial() const { return serial_; }
  SampleHistory& Samples() { return samples_; }
  const SampleHistory& Samples() const { return samples_; }
  EpochRecorder& Recorder() { return recorder_; }
  const EpochRecorder& Recorder() const { return recorder_; }
  const HistoryEvents& Events() const { return events_; }

  // Keeps the epoch and records it. False when the recording failed on it and ended.
  bool Add(const NavEpoch& epoch);

 private:
  std::string serial_;
  SampleHistory samples_;
  EpochRecorder recorder_;
  HistoryEvents events_;
};

}  // namespace qtx
