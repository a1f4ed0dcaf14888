// Where a recording's lines go: a small seam, so a failing writer or a full disk can be tested.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace qtx {

class LineWriter {
 public:
  virtual ~LineWriter() = default;
  // Writes one whole line (the newline included) and hands it to the operating system before
  // returning, so a crash of the program loses nothing already written. On failure returns false
  // with the reason, and the file ends with the last whole line written before.
  virtual bool WriteLine(std::string_view line, std::string& reason) = 0;
};

// A file created (or emptied) for writing.
class FileLineWriter final : public LineWriter {
 public:
  // The writer, or nothing with the reason ("Permission denied", "Is a directory").
  static std::unique_ptr<FileLineWriter> Create(const std::string& path, std::string& reason);
  ~FileLineWriter() override;
  FileLineWriter(const FileLineWriter&) = delete;
  FileLineWriter& operator=(const FileLineWriter&) = delete;

  bool WriteLine(std::string_view line, std::string& reason) override;

 private:
  explicit FileLineWriter(int fd) : fd_(fd) {}
  int fd_ = -1;
  long long whole_bytes_ = 0;  // the file's length up to the end of its last whole line
};

}  // namespace qtx
