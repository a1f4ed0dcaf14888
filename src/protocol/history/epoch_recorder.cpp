// The recording of epochs in the CSV columns the command line's watch writes too.
#include "history/epoch_recorder.h"

#include "gnss/nav_messages.h"
#include "history/history_sample.h"

namespace qtx {

// A new start ends the running recording first, so a null writer or a failed header also leaves
// nothing recording.
bool EpochRecorder::Start(std::unique_ptr<LineWriter> writer, std::string name,
                          std::string& reason) {
  Stop();
  failure_.clear();
  if (!writer) {
    reason = "No file";
    return false;
  }
  // The writer becomes a member only once its header is written, so Recording() is never true for
  // a file without one.
  if (!writer->WriteLine(NavEpochCsvHeader() + "\n", reason)) return false;
  writer_ = std::move(writer);
  name_ = std::move(name);
  lines_ = 1;
  lastUtcMs_.reset();
  return true;
}

bool EpochRecorder::Record(const NavEpoch& epoch) {
  if (!writer_) return true;
  if (epoch.utc_valid) {
    // A step back in time gives a negative difference and no gap line. The gap line passes through
    // Write, so Lines() counts it.
    if (lastUtcMs_ && epoch.utc_unix_ms - *lastUtcMs_ > kEpochGapMs &&
        !Write("# gap: no epochs from " + Iso8601UtcText(*lastUtcMs_) + " to " +
               Iso8601UtcText(epoch.utc_unix_ms) + "\n")) {
      return false;
    }
    lastUtcMs_ = epoch.utc_unix_ms;
  }
  return Write(NavEpochCsvRow(epoch) + "\n");
}

bool EpochRecorder::Write(const std::string& line) {
  std::string reason;
  if (!writer_->WriteLine(line, reason)) {
    // Later calls to Record then return true, which reports the failure once.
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
