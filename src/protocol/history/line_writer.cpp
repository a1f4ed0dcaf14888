// Writing a recording's lines straight to the file descriptor, one write per line.
#include "history/line_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace qtx {

namespace {
std::string ErrnoText(int error) { return std::strerror(error); }
}  // namespace

std::unique_ptr<FileLineWriter> FileLineWriter::Create(const std::string& path, std::string& reason) {
  if (path.empty()) {
    reason = "No file name";
    return nullptr;
  }
  // A device or pipe would take the lines somewhere no spreadsheet can open them, and opening a
  // pipe nobody reads waits for a reader: the type is checked before opening, and the open never
  // waits (a pipe put there meanwhile fails it, or is caught by the check after it).
  struct stat info {};
  if (::stat(path.c_str(), &info) == 0 && !(S_ISREG(info.st_mode) || S_ISCHR(info.st_mode))) {
    reason = S_ISDIR(info.st_mode) ? ErrnoText(EISDIR) : "Not a regular file";
    return nullptr;
  }
  const int fd = ::open(path.c_str(),
                        O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0644);
  if (fd < 0) {
    reason = errno == ENXIO ? std::string("Not a regular file") : ErrnoText(errno);
    return nullptr;
  }
  if (::fstat(fd, &info) != 0 || !(S_ISREG(info.st_mode) || S_ISCHR(info.st_mode))) {
    reason = "Not a regular file";
    ::close(fd);
    return nullptr;
  }
  return std::unique_ptr<FileLineWriter>(new FileLineWriter(fd));
}

FileLineWriter::~FileLineWriter() {
  if (fd_ >= 0) ::close(fd_);
}

bool FileLineWriter::WriteLine(std::string_view line, std::string& reason) {
  std::size_t done = 0;
  while (done < line.size()) {
    const ssize_t n = ::write(fd_, line.data() + done, line.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      reason = ErrnoText(n < 0 ? errno : ENOSPC);
      // A line cut short by a full disk is taken back, so the file ends with whole lines.
      if (done > 0 && ::ftruncate(fd_, whole_bytes_) != 0) {
        reason += "; the last line is incomplete";
      }
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  whole_bytes_ += static_cast<long long>(line.size());
  return true;
}

}  // namespace qtx
