// Writing the commands' output line by line to a descriptor.
#include "line_output.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace qtx::ctl {

namespace {

// Takes back the bytes of a line cut short in a regular file, so that the file ends with the
// last whole line. Pipes and terminals cannot take bytes back; a pipe takes short lines whole.
void TakeBackCutLine(int fd, std::size_t cutBytes) {
  struct stat info {};
  if (cutBytes == 0 || ::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) return;
  const off_t end = ::lseek(fd, 0, SEEK_CUR);
  if (end < static_cast<off_t>(cutBytes)) return;
  // ftruncate leaves the file offset where it was; without moving it back, a later write through
  // this descriptor would leave a gap of zero bytes.
  if (::ftruncate(fd, end - static_cast<off_t>(cutBytes)) == 0) {
    ::lseek(fd, end - static_cast<off_t>(cutBytes), SEEK_SET);
  }
}

}  // namespace

DescriptorLineBuffer::~DescriptorLineBuffer() { WritePending(false); }

bool DescriptorLineBuffer::WritePending(bool linesOnly) {
  if (error_ != 0) return false;
  const std::size_t lineEnd = pending_.rfind('\n');
  // With linesOnly, "ab\ncd" gives a size of 3: the whole line goes out and "cd" stays pending
  // until its line end, a flush or the destructor.
  const std::size_t size =
      linesOnly ? (lineEnd == std::string::npos ? 0 : lineEnd + 1) : pending_.size();
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::write(fd_, pending_.data() + done, size - done);
    // An interrupted write is tried again unless a stop is requested; then EINTR is kept as the
    // error, which OutputReaderGone counts as a normal end.
    if (n < 0 && errno == EINTR && !(stopRequested_ && stopRequested_())) continue;
    if (n <= 0) {
      // A write that returns 0 sets no errno, so ENOSPC stands in: error_ must be non-zero to
      // block later writes.
      error_ = n < 0 ? errno : ENOSPC;
      // Looks for the last line end among the bytes already written. If 5 bytes of "ab\ncdef\n"
      // went out, it is at 2, and 5 - 3 = 2 bytes, "cd", are taken back.
      const std::size_t lastWholeLine = pending_.rfind('\n', done == 0 ? 0 : done - 1);
      const bool anyLineEnd = done > 0 && lastWholeLine != std::string::npos;
      TakeBackCutLine(fd_, anyLineEnd ? done - (lastWholeLine + 1) : done);
      pending_.clear();
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  pending_.erase(0, size);
  return true;
}

DescriptorLineBuffer::int_type DescriptorLineBuffer::overflow(int_type c) {
  if (error_ != 0) return traits_type::eof();
  // An eof argument brings no character to store, so success is reported with a value that is not
  // eof.
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  pending_ += traits_type::to_char_type(c);
  // The class sets up no put area, so single characters arrive here one by one and are written
  // only once their line is whole.
  if (c == '\n' && !WritePending(true)) return traits_type::eof();
  return c;
}

std::streamsize DescriptorLineBuffer::xsputn(const char* text, std::streamsize count) {
  if (error_ != 0) return 0;
  pending_.append(text, static_cast<std::size_t>(count));
  if (std::memchr(text, '\n', static_cast<std::size_t>(count)) != nullptr && !WritePending(true)) {
    return 0;
  }
  return count;
}

int DescriptorLineBuffer::sync() { return WritePending(false) ? 0 : -1; }

std::string OutputFailureText(const std::ostream& out) {
  if (out.good()) return {};
  if (const auto* buffer = dynamic_cast<const DescriptorLineBuffer*>(out.rdbuf());
      buffer != nullptr && buffer->Error() != 0) {
    return std::strerror(buffer->Error());
  }
  return "the output stream failed";
}

bool OutputReaderGone(const std::ostream& out) {
  const auto* buffer = dynamic_cast<const DescriptorLineBuffer*>(out.rdbuf());
  return !out.good() && buffer != nullptr && (buffer->Error() == EPIPE || buffer->Error() == EINTR);
}

}  // namespace qtx::ctl
