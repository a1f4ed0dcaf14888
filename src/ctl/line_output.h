// The commands' standard output: whole lines handed straight to the descriptor, so that a full
// disk or a closed pipe is seen at the line it stops, and a file never ends in a cut line.
#pragma once

#include <functional>
#include <ostream>
#include <streambuf>
#include <string>

namespace qtx::ctl {

class DescriptorLineBuffer final : public std::streambuf {
 public:
  // stopRequested, when given, is asked when a signal interrupts a write that waits for a reader
  // (a full pipe or a stopped terminal): true gives the write up, so the program can stop.
  explicit DescriptorLineBuffer(int fd, std::function<bool()> stopRequested = {})
      : fd_(fd), stopRequested_(std::move(stopRequested)) {}
  ~DescriptorLineBuffer() override;  // writes what is left
  DescriptorLineBuffer(const DescriptorLineBuffer&) = delete;
  DescriptorLineBuffer& operator=(const DescriptorLineBuffer&) = delete;

  // The errno value of the first write that failed; 0 while every write went out. After a
  // failure nothing more is written and the stream using this buffer is bad.
  int Error() const { return error_; }

 protected:
  int_type overflow(int_type c) override;
  std::streamsize xsputn(const char* text, std::streamsize count) override;
  int sync() override;

 private:
  // Writes the pending text up to its last line end (all of it when whole is false).
  bool WritePending(bool linesOnly);

  int fd_;
  std::function<bool()> stopRequested_;
  std::string pending_;
  int error_ = 0;
};

// Why out could not be written: the system's reason when out writes through a
// DescriptorLineBuffer, else a plain text. Empty while out is good.
std::string OutputFailureText(const std::ostream& out);
// Whether out failed because its reader went away (a closed pipe) or because the program was
// asked to stop while the reader took nothing: either ends a command normally.
bool OutputReaderGone(const std::ostream& out);

}  // namespace qtx::ctl
