/*
 * Delivers the updates appended to several logs since the last call. Inotify serves only to wake
 * the caller; what is new is decided by the inode and offset kept for each log path. ReadNew
 * empties the notification queue and then runs ReadFrom on every log, which reads to the end of
 * the file, parses the complete lines and keeps the rest for the next call.
 */
#include "events/event_log_tail.h"

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>

#include "events/event_json.h"
#include "events/event_log.h"

namespace qtx::events {

namespace {
std::string LogPath(const std::string& folder) { return folder + "/" + kEventLogName; }
}  // namespace

EventLogTail::EventLogTail(std::vector<std::string> folders) : folders_(std::move(folders)) {
  inotify_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  for (const std::string& folder : folders_) {
    // The folder is watched, not the file, so the watch outlasts a rotation and also sees a new
    // log being created.
    if (inotify_ >= 0)
      ::inotify_add_watch(inotify_, folder.c_str(), IN_MODIFY | IN_CREATE | IN_MOVED_TO);
    // The entry stays at inode 0 and offset 0 when there is no log yet, so one that appears later
    // is read from its start.
    Position& position = positions_[LogPath(folder)];
    struct stat st {};
    if (::stat(LogPath(folder).c_str(), &st) == 0) {
      position.inode = st.st_ino;
      position.offset = st.st_size;
    }
  }
}

EventLogTail::~EventLogTail() {
  if (inotify_ >= 0) ::close(inotify_);
}

void EventLogTail::ReadFrom(const std::string& path, Position& position,
                            std::vector<EventUpdate>& out) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  // The log may not exist yet; the position stays as it is and the next call tries again.
  if (fd < 0) return;
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    ::close(fd);
    return;
  }
  // A new file (the old one rotated away) or a shorter one is read from its start; what the old
  // one gained before its rotation is in the rotated file and not read again.
  if (st.st_ino != position.inode || st.st_size < position.offset) {
    // The kept partial line goes too, as its remainder will not follow in the new content.
    position = Position{static_cast<unsigned long>(st.st_ino), 0, {}};
  }
  std::array<char, 8192> buffer{};
  ssize_t n = 0;
  while ((n = ::pread(fd, buffer.data(), buffer.size(), position.offset)) > 0) {
    position.offset += n;
    position.partial.append(buffer.data(), static_cast<std::size_t>(n));
  }
  ::close(fd);
  std::size_t begin = 0;
  for (std::size_t end; (end = position.partial.find('\n', begin)) != std::string::npos;
       begin = end + 1) {
    // The view points into partial, so the consumed text may be erased only after the loop. With
    // "a\nb" read, "a" is parsed and "b" waits for its line end.
    const std::string_view line = std::string_view(position.partial).substr(begin, end - begin);
    if (auto update = ParseEventJsonLine(line))
      out.push_back(std::move(*update));
  }
  position.partial.erase(0, begin);
}

std::vector<EventUpdate> EventLogTail::ReadNew() {
  if (inotify_ >= 0) {
    std::array<char, 4096> drain{};
    // Unread events would keep the descriptor readable; being non-blocking, it ends the loop once
    // empty. Draining comes before reading the logs, so a line appended meanwhile raises a fresh
    // wake-up.
    while (::read(inotify_, drain.data(), drain.size()) > 0) {}
  }
  std::vector<EventUpdate> out;
  for (const std::string& folder : folders_) {
    const std::string path = LogPath(folder);
    ReadFrom(path, positions_[path], out);
  }
  return out;
}

}  // namespace qtx::events
