// Maps hidraw device nodes to their sysfs report descriptor and removes repeated paths.
#include "hidraw_paths.h"

#include <dirent.h>

#include <algorithm>
#include <memory>
#include <unordered_set>

namespace qtx {

std::optional<std::string> HidrawReportDescriptorPath(std::string_view devicePath) {
  constexpr std::string_view kPrefix = "/dev/hidraw";
  constexpr std::size_t kMaxDigits = 9;
  if (!devicePath.starts_with(kPrefix)) return std::nullopt;
  const std::string_view number = devicePath.substr(kPrefix.size());
  // Digits only: the path goes into a file name and must not climb out of sysfs.
  if (number.empty() || number.size() > kMaxDigits ||
      !std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  return "/sys/class/hidraw/hidraw" + std::string(number) + "/device/report_descriptor";
}

std::vector<std::string> UniqueInOrder(std::vector<std::string> paths) {
  std::unordered_set<std::string> seen;
  std::vector<std::string> unique;
  unique.reserve(paths.size());
  for (auto& path : paths) {
    if (seen.insert(path).second) unique.push_back(std::move(path));
  }
  return unique;
}

std::vector<FolderEntry> FolderEntries(const std::string& folder) {
  std::vector<FolderEntry> entries;
  const std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(folder.c_str()), &closedir);
  if (dir == nullptr) return entries;
  while (const dirent* entry = readdir(dir.get())) {
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    entries.push_back(FolderEntry{std::string(name), static_cast<uint64_t>(entry->d_ino)});
  }
  std::sort(entries.begin(), entries.end());
  return entries;
}

}  // namespace qtx
