// Journal priorities on lines the service's shared code words: while a PriorityLines lives,
// each line written to its stream begins with the priority's prefix (LogPrefix), so the option
// errors the service shares with the other commands stand out under journald too.
#pragma once

#include <ostream>
#include <streambuf>
#include <string>

#include "log_priority.h"

namespace qtx::serve {

class PriorityLines {
 public:
  PriorityLines(std::ostream& stream, LogPriority priority);
  // Gives the stream its own buffer back.
  ~PriorityLines();
  PriorityLines(const PriorityLines&) = delete;
  PriorityLines& operator=(const PriorityLines&) = delete;

 private:
  class Buffer final : public std::streambuf {
   public:
    Buffer(std::streambuf* target, std::string prefix)
        : target_(target), prefix_(std::move(prefix)) {}
    std::streambuf* Target() const { return target_; }

   protected:
    int_type overflow(int_type c) override;
    int sync() override { return target_->pubsync(); }

   private:
    std::streambuf* target_;
    std::string prefix_;
    bool lineStart_ = true;
  };

  std::ostream& stream_;
  Buffer buffer_;
};

}  // namespace qtx::serve
