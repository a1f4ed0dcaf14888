// The service's event log: JSON lines (events/event_json.h) in events.jsonl of its state folder,
// bounded by rotation to events.jsonl.1 .. events.jsonl.<keep>, the oldest dropped.
//
// Crash safety: each line, its line end included, goes to the file in one write(2) on a file
// opened O_APPEND, so a killed writer leaves whole lines only; the file is fdatasync'ed after
// every line (events are rare, a few an hour), so a line written survives a power loss too. A
// line that could not be written whole (disk full) is cut back off with ftruncate and reported.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "events/clock_event.h"

namespace qtx::events {

inline constexpr char kEventLogName[] = "events.jsonl";
inline constexpr int64_t kEventLogMaxBytes = 1 << 20;
inline constexpr int kEventLogKeep = 3;

class EventLogWriter {
 public:
  explicit EventLogWriter(std::string folder, int64_t maxBytes = kEventLogMaxBytes,
                          int keep = kEventLogKeep);
  ~EventLogWriter();
  EventLogWriter(const EventLogWriter&) = delete;
  EventLogWriter& operator=(const EventLogWriter&) = delete;

  // Creates the folder (0700) when missing and opens the log; false with the reason in Error().
  bool Open();
  // One line; false with the reason in Error() when it could not be written whole.
  bool Append(const EventUpdate& update);
  const std::string& Error() const { return error_; }
  std::string Path() const { return folder_ + "/" + kEventLogName; }

 private:
  bool Rotate();
  bool Fail(const std::string& what);

  std::string folder_;
  int64_t maxBytes_;
  int keep_;
  int fd_ = -1;
  int64_t size_ = 0;
  std::string error_;
};

// Every readable line of the log folder, oldest file first; lines that do not parse are skipped
// and counted in skipped.
std::vector<EventUpdate> ReadEventLog(const std::string& folder, int keep, int& skipped);

}  // namespace qtx::events
