// Reading the system's name out of os-release text and its numbers out of a kernel release.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qtx {

// A system name longer than this is cut, so a broken file cannot bloat the report.
inline constexpr std::size_t kMaxSystemNameBytes = 128;

// The value of the last assignment to key in os-release text, with shell-style quotes and
// backslash escapes undone; nullopt when no line assigns key. Comment and malformed lines are
// skipped.
std::optional<std::string> FindOsReleaseValue(std::string_view text, std::string_view key);

// text without control characters, cut to at most maxBytes on a UTF-8 character boundary and
// without surrounding spaces.
std::string CleanSystemName(std::string_view text, std::size_t maxBytes = kMaxSystemNameBytes);

struct KernelVersion {
  uint32_t Major = 0;
  uint32_t Minor = 0;
  uint32_t Patch = 0;
  friend bool operator==(const KernelVersion&, const KernelVersion&) = default;
};

// The leading dotted numbers of a kernel release such as "6.1.0-28-amd64"; missing numbers are
// 0 and numbers too large for 32 bits saturate. nullopt when the text does not start with a digit.
std::optional<KernelVersion> ParseKernelRelease(std::string_view release);

}  // namespace qtx
