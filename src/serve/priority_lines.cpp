// Prefixing each line of a stream with its journal priority.
#include "priority_lines.h"

namespace qtx::serve {

// The stream gets a buffer without storage, so each character reaches overflow, which puts the
// prefix before a line's first character and passes the rest on to the old buffer.
PriorityLines::PriorityLines(std::ostream& stream, LogPriority priority)
    : stream_(stream), buffer_(stream.rdbuf(), LogPrefix(priority)) {
  stream_.rdbuf(&buffer_);
}

PriorityLines::~PriorityLines() {
  stream_.flush();
  stream_.rdbuf(buffer_.Target());
}

PriorityLines::Buffer::int_type PriorityLines::Buffer::overflow(int_type c) {
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  if (lineStart_ && !prefix_.empty() &&
      target_->sputn(prefix_.data(), static_cast<std::streamsize>(prefix_.size())) !=
          static_cast<std::streamsize>(prefix_.size())) {
    return traits_type::eof();
  }
  // A line feed only arms the prefix, so none trails the last line.
  lineStart_ = traits_type::to_char_type(c) == '\n';
  return target_->sputc(traits_type::to_char_type(c));
}

}  // namespace qtx::serve
