/*
 * Appends event updates to a size-bounded log file and reads the whole set of files back. Append
 * opens the log on first use, rotates before a line that would pass the limit, then writes and
 * syncs the line. size_ mirrors the length of the open file: Open takes it from the file and
 * Append advances it, and both the rotation test and the cut after a short write rely on it.
 */
#include "events/event_log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "events/event_json.h"

namespace qtx::events {

EventLogWriter::EventLogWriter(std::string folder, int64_t maxBytes, int keep)
    : folder_(std::move(folder)), maxBytes_(maxBytes), keep_(keep) {}

EventLogWriter::~EventLogWriter() {
  if (fd_ >= 0) ::close(fd_);
}

// Reads errno, so call it before anything else can overwrite the failed call's value.
bool EventLogWriter::Fail(const std::string& what) {
  error_ = what + ": " + std::strerror(errno);
  return false;
}

bool EventLogWriter::Open() {
  std::error_code ec;
  std::filesystem::create_directories(folder_, ec);
  if (ec) {
    error_ = "cannot create " + folder_ + ": " + ec.message();
    return false;
  }
  ::chmod(folder_.c_str(), 0700);
  // O_NOFOLLOW makes the open fail when the log's name is a symbolic link. The mode 0600 applies
  // only when the file is created here.
  fd_ = ::open(Path().c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd_ < 0) return Fail("cannot open " + Path());
  struct stat st {};
  if (::fstat(fd_, &st) != 0) return Fail("cannot read " + Path());
  // Lines from earlier runs count towards the limit too.
  size_ = st.st_size;
  return true;
}

bool EventLogWriter::Rotate() {
  ::close(fd_);
  fd_ = -1;
  const std::string base = Path();
  std::error_code ec;
  std::filesystem::remove(base + "." + std::to_string(keep_), ec);
  // The highest number moves first so that no rename overwrites a file still to be moved: with
  // keep 3, .2 becomes .3, then .1 becomes .2. A gap in the numbers only sets ec, which is not
  // looked at.
  for (int n = keep_ - 1; n >= 1; --n)
    std::filesystem::rename(base + "." + std::to_string(n), base + "." + std::to_string(n + 1), ec);
  if (keep_ >= 1) {
    std::filesystem::rename(base, base + ".1", ec);
  } else {
    std::filesystem::remove(base, ec);
  }
  return Open();
}

bool EventLogWriter::Append(const EventUpdate& update) {
  if (fd_ < 0 && !Open()) return false;
  const std::string line = EventJsonLine(update) + "\n";
  const auto length = static_cast<int64_t>(line.size());
  // The size_ > 0 test lets a line longer than maxBytes_ into an empty file, where rotating would
  // gain nothing. A line that fills the file exactly to maxBytes_ still fits.
  if (size_ > 0 && size_ + length > maxBytes_ && !Rotate()) return false;
  ssize_t written = 0;
  do {
    written = ::write(fd_, line.data(), line.size());
  } while (written < 0 && errno == EINTR);
  if (written != static_cast<ssize_t>(line.size())) {
    const int saved = errno;
    // Leave no torn line behind: cut the partial one off again.
    if (written > 0 && ::ftruncate(fd_, size_) != 0) {}
    // A short write sets no errno, so a full disk is reported for it.
    errno = written < 0 ? saved : ENOSPC;
    return Fail("cannot write " + Path());
  }
  // Counted before the sync, because the line is in the file even if the sync fails.
  size_ += length;
  if (::fdatasync(fd_) != 0) return Fail("cannot sync " + Path());
  return true;
}

std::vector<EventUpdate> ReadEventLog(const std::string& folder, int keep, int& skipped) {
  std::vector<EventUpdate> updates;
  skipped = 0;
  const std::string base = folder + "/" + kEventLogName;
  // The highest number is the oldest file and 0 stands for the current one. A file that does not
  // exist gives a stream whose first getline fails, so it adds nothing.
  for (int n = keep; n >= 0; --n) {
    std::ifstream file(n == 0 ? base : base + "." + std::to_string(n));
    std::string line;
    while (std::getline(file, line)) {
      if (line.empty()) continue;
      if (auto update = ParseEventJsonLine(line)) {
        updates.push_back(std::move(*update));
      } else {
        ++skipped;
      }
    }
  }
  return updates;
}

}  // namespace qtx::events
