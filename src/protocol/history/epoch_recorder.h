// Recording every epoch as a CSV line: the header first, then one row per epoch, each handed to
// the operating system at once. A failing write ends the recording and keeps what was written.
// Where more than kEpochGapMs passed between two epochs with a time, a comment line marks the
// gap before the later row: "# gap: no epochs from <utc> to <utc>".
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "history/line_writer.h"

namespace qtx {

struct NavEpoch;

class EpochRecorder {
 public:
  // Starts a recording into writer (its header line written at once); name is what the window
  // shows. False with the reason when the header cannot be written.
  bool Start(std::unique_ptr<LineWriter> writer, std::string name, std::string& reason);
  // Writes the epoch's row while recording. False when this write failed and ended the recording.
  bool Record(const NavEpoch& epoch);
  // Ends the recording; the file keeps every line written.
  void Stop();

  bool Recording() const { return writer_ != nullptr; }
  const std::string& Name() const { return name_; }
  // Lines in the file, the header included.
  uint64_t Lines() const { return lines_; }
  // Why the last recording ended by itself; empty while recording and after Stop().
  const std::string& FailureReason() const { return failure_; }

 private:
  // One line; a failure ends the recording.
  bool Write(const std::string& line);

  std::unique_ptr<LineWriter> writer_;
  std::string name_;
  uint64_t lines_ = 0;
  std::string failure_;
  std::optional<int64_t> lastUtcMs_;  // of the last row with a time
};

}  // namespace qtx
