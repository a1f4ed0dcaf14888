// The recording of epochs in the CSV columns the command line's watch writes too.
#include "history/epoch_recorder.h"

#include "gnss/nav_epoch.h"

namespace qtx {

bool EpochRecorder::Start(std::unique_ptr<LineWriter> writer, std::string name,
                          std::string& reason) {
  Stop();
  failure_.clear();
  if (!writer) {
    reason = "No file";
    return false;
  }
  if (!writer->WriteLine(NavEpochCsvHeader() + "\n", reason)) return false;
  writer_ = std::move(writer);
  name_ = std::move(name);
  lines_ = 1;
  return true;
}

bool EpochRecorder::Record(const NavEpoch& epoch) {
  if (!writer_) return true;
  std::string reason;
  if (!writer_->WriteLine(NavEpochCsvRow(epoch) + "\n", reason)) {
    writer_.reset();
    failure_ = reason;
    return false;
  }
  ++lines_;
  return true;
}

void EpochRecorder::Stop() {
  writer_.reset();
  failure_.clear();
}

}  // namespace qtx
