// A line writer that keeps the lines it was given and fails once it holds `room` of them, as a
// disk that fills does.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "history/line_writer.h"

namespace qtx {

class FillingWriter final : public LineWriter {
 public:
  FillingWriter(std::vector<std::string>& kept, std::size_t room) : kept_(kept), room_(room) {}
  bool WriteLine(std::string_view line, std::string& reason) override {
    if (kept_.size() >= room_) {
      reason = "No space left on device";
      return false;
    }
    kept_.emplace_back(line);
    return true;
  }

 private:
  std::vector<std::string>& kept_;
  std::size_t room_;
};

}  // namespace qtx
