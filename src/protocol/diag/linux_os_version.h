// The version record of a Linux system: its name from os-release, its numbers from the kernel.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "diag/os_version_source.h"

namespace qtx {

inline constexpr int32_t kOsVersionNothingReadable = 1;
inline constexpr char kFallbackSystemName[] = "Linux";

// What could be read from the system; nullopt where reading failed.
struct LinuxSystemFacts {
  std::optional<std::string> OsReleaseText;  // the first os-release file that could be read
  std::optional<std::string> SysName;        // uname's sysname
  std::optional<std::string> Release;        // uname's release
};

// Fills record from facts: systemName is PRETTY_NAME, else NAME, else the sysname; the version
// numbers are the release's; no service pack; a workstation. Returns 0, or
// kOsVersionNothingReadable when facts hold nothing at all.
int32_t FillLinuxVersionRecord(const LinuxSystemFacts& facts, OsVersionRecord& record);

// At most maxBytes of the file at path; nullopt when it cannot be opened or read.
std::optional<std::string> ReadSmallTextFile(const std::string& path, std::size_t maxBytes);

class LinuxOsVersionSource final : public OsVersionSource {
 public:
  // The system's own os-release locations, the first one that exists winning.
  LinuxOsVersionSource();
  explicit LinuxOsVersionSource(std::vector<std::string> osReleasePaths);

  int32_t GetVersion(OsVersionRecord& record) override;

 private:
  std::vector<std::string> osReleasePaths_;
};

}  // namespace qtx
