// The version record of a Linux system: its name from os-release, its numbers from the kernel.
#include "diag/linux_os_version.h"

#include <fstream>
#include <utility>

#include "diag/os_release_parser.h"

#ifndef _WIN32
#include <sys/utsname.h>

#include <cstring>
#endif

namespace qtx {
namespace {

// Far more than any real os-release; a larger file is read only this far.
constexpr std::size_t kMaxOsReleaseBytes = 64 * 1024;

std::string NameFromOsRelease(const std::optional<std::string>& text) {
  if (!text) return {};
  for (const char* key : {"PRETTY_NAME", "NAME"}) {
    const std::optional<std::string> value = FindOsReleaseValue(*text, key);
    if (!value) continue;
    std::string name = CleanSystemName(*value);
    if (!name.empty()) return name;
  }
  return {};
}

}  // namespace

int32_t FillLinuxVersionRecord(const LinuxSystemFacts& facts, OsVersionRecord& record) {
  if (!facts.OsReleaseText && !facts.SysName && !facts.Release) return kOsVersionNothingReadable;

  std::string name = NameFromOsRelease(facts.OsReleaseText);
  if (name.empty() && facts.SysName) name = CleanSystemName(*facts.SysName);
  // The name stands in for the product; empty would send the record to the Windows table.
  if (name.empty()) name = kFallbackSystemName;
  record.systemName = std::move(name);

  const std::optional<KernelVersion> version =
      facts.Release ? ParseKernelRelease(*facts.Release) : std::nullopt;
  const KernelVersion numbers = version.value_or(KernelVersion{});
  record.dwMajorVersion = numbers.Major;
  record.dwMinorVersion = numbers.Minor;
  record.dwBuildNumber = numbers.Patch;
  record.wServicePackMajor = 0;
  record.wServicePackMinor = 0;
  record.wSuiteMask = 0;
  record.wProductType = 1;
  return 0;
}

std::optional<std::string> ReadSmallTextFile(const std::string& path, std::size_t maxBytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string text(maxBytes, '\0');
  in.read(text.data(), static_cast<std::streamsize>(maxBytes));
  // A directory opens but fails to read.
  if (in.bad()) return std::nullopt;
  text.resize(static_cast<std::size_t>(in.gcount()));
  return text;
}

LinuxOsVersionSource::LinuxOsVersionSource()
    : LinuxOsVersionSource({"/etc/os-release", "/usr/lib/os-release"}) {}

LinuxOsVersionSource::LinuxOsVersionSource(std::vector<std::string> osReleasePaths)
    : osReleasePaths_(std::move(osReleasePaths)) {}

int32_t LinuxOsVersionSource::GetVersion(OsVersionRecord& record) {
  LinuxSystemFacts facts;
  for (const std::string& path : osReleasePaths_) {
    facts.OsReleaseText = ReadSmallTextFile(path, kMaxOsReleaseBytes);
    if (facts.OsReleaseText) break;
  }
#ifndef _WIN32
  utsname names{};
  if (uname(&names) == 0) {
    facts.SysName = std::string(names.sysname, strnlen(names.sysname, sizeof names.sysname));
    facts.Release = std::string(names.release, strnlen(names.release, sizeof names.release));
  }
#endif
  return FillLinuxVersionRecord(facts, record);
}

}  // namespace qtx
