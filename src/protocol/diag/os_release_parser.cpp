// Reading the system's name out of os-release text and its numbers out of a kernel release.
#include "diag/os_release_parser.h"

#include <limits>

namespace qtx {
namespace {

constexpr bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }
constexpr bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

// Inside double quotes a backslash escapes only the shell's specials; before anything else it
// stays.
constexpr bool EscapableInDoubleQuotes(char c) {
  return c == '"' || c == '\\' || c == '`' || c == '$';
}

// One shell word: quoted and unquoted pieces joined, ending at an unquoted blank. An unclosed
// quote runs to the end of the line.
std::string UnquoteValue(std::string_view raw) {
  enum class Quote { kNone, kSingle, kDouble };
  Quote quote = Quote::kNone;
  std::string value;
  for (std::size_t i = 0; i < raw.size(); ++i) {
    const char c = raw[i];
    const bool hasNext = i + 1 < raw.size();
    switch (quote) {
      case Quote::kNone:
        if (IsBlank(c)) return value;
        if (c == '\'') {
          quote = Quote::kSingle;
        } else if (c == '"') {
          quote = Quote::kDouble;
        } else if (c == '\\' && hasNext) {
          value.push_back(raw[++i]);
        } else {
          value.push_back(c);
        }
        break;
      case Quote::kSingle:
        if (c == '\'') {
          quote = Quote::kNone;
        } else {
          value.push_back(c);
        }
        break;
      case Quote::kDouble:
        if (c == '"') {
          quote = Quote::kNone;
        } else if (c == '\\' && hasNext && EscapableInDoubleQuotes(raw[i + 1])) {
          value.push_back(raw[++i]);
        } else {
          value.push_back(c);
        }
        break;
    }
  }
  return value;
}

constexpr bool IsUtf8Continuation(unsigned char c) { return (c & 0xC0) == 0x80; }

}  // namespace

std::optional<std::string> FindOsReleaseValue(std::string_view text, std::string_view key) {
  std::optional<std::string> found;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);

    line = TrimBlanks(line);
    if (line.empty() || line.front() == '#') continue;
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) continue;
    // An "export" prefix is valid shell and harmless to accept.
    std::string_view name = TrimBlanks(line.substr(0, equals));
    if (name.starts_with("export ")) name = TrimBlanks(name.substr(7));
    if (name != key) continue;
    found = UnquoteValue(TrimBlanks(line.substr(equals + 1)));
  }
  return found;
}

std::string CleanSystemName(std::string_view text, std::size_t maxBytes) {
  std::string clean;
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (c < 0x20 || c == 0x7F) continue;
    clean.push_back(ch);
  }
  if (clean.size() > maxBytes) {
    std::size_t cut = maxBytes;
    // Back up over a character whose bytes do not all fit.
    while (cut > 0 && IsUtf8Continuation(static_cast<unsigned char>(clean[cut]))) --cut;
    clean.resize(cut);
  }
  return std::string(TrimBlanks(clean));
}

std::optional<KernelVersion> ParseKernelRelease(std::string_view release) {
  if (release.empty() || !IsDigit(release.front())) return std::nullopt;
  uint32_t numbers[3] = {0, 0, 0};
  std::size_t pos = 0;
  for (uint32_t& number : numbers) {
    if (pos >= release.size() || !IsDigit(release[pos])) break;
    uint64_t accumulated = 0;
    while (pos < release.size() && IsDigit(release[pos])) {
      accumulated = accumulated * 10 + static_cast<uint64_t>(release[pos] - '0');
      if (accumulated > std::numeric_limits<uint32_t>::max()) {
        accumulated = std::numeric_limits<uint32_t>::max();
      }
      ++pos;
    }
    number = static_cast<uint32_t>(accumulated);
    if (pos >= release.size() || release[pos] != '.') break;
    ++pos;
  }
  return KernelVersion{numbers[0], numbers[1], numbers[2]};
}

}  // namespace qtx
