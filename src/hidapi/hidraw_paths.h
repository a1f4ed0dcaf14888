// Paths of the Linux hidraw stack: the interface list and a node's report descriptor.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qtx {

// The sysfs file holding the report descriptor of a hidraw node ("/dev/hidraw3" ->
// "/sys/class/hidraw/hidraw3/device/report_descriptor"); empty for any other path.
std::optional<std::string> HidrawReportDescriptorPath(std::string_view devicePath);

// paths without repeats, each at its first place: hidraw lists a node once per top-level usage.
std::vector<std::string> UniqueInOrder(std::vector<std::string> paths);

// The kernel's list of hidraw nodes.
inline constexpr char kHidrawClassFolder[] = "/sys/class/hidraw";

// An entry of a folder, by name and inode number: a node made again under its old name after an
// unplug has a new number.
struct FolderEntry {
  std::string name;
  uint64_t inode = 0;

  auto operator<=>(const FolderEntry&) const = default;
};

// The entries of folder ("." and ".." left out), sorted; empty when it cannot be read.
std::vector<FolderEntry> FolderEntries(const std::string& folder);

}  // namespace qtx
