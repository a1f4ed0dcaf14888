// Paths of the Linux hidraw stack: the interface list and a node's report descriptor.
#pragma once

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

}  // namespace qtx
