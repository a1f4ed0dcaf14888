// Follows the event logs of a set of folders as lines are appended, across rotations: woken by
// inotify on the folders, it reads what each events.jsonl gained since the last read.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "events/clock_event.h"

namespace qtx::events {

class EventLogTail {
 public:
  // Starts at the current end of each folder's log; the folders need not exist yet.
  explicit EventLogTail(std::vector<std::string> folders);
  ~EventLogTail();
  EventLogTail(const EventLogTail&) = delete;
  EventLogTail& operator=(const EventLogTail&) = delete;

  // The descriptor that polls readable when a log may have grown; -1 without inotify.
  int Descriptor() const { return inotify_; }
  // Whole lines appended since the last call (a line still being written waits for its end).
  std::vector<EventUpdate> ReadNew();

 private:
  struct Position {
    unsigned long inode = 0;
    long long offset = 0;
    std::string partial;
  };
  void ReadFrom(const std::string& path, Position& position, std::vector<EventUpdate>& out);

  std::vector<std::string> folders_;
  std::map<std::string, Position> positions_;
  int inotify_ = -1;
};

}  // namespace qtx::events
