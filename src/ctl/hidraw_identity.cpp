// Reading the IDs of a hidraw node from sysfs, which needs no access to the node itself.
#include "hidraw_identity.h"

#include <charconv>
#include <fstream>
#include <sstream>

namespace qtx::ctl {

namespace {

// Turns a device path into a node name, reads that node's uevent text from sysfs and picks the
// vendor ID, product ID and serial number out of it. ReadHidrawIdentity checks the path and reads
// the file, then hands the text to ParseHidUevent, which works on text alone. No state is kept
// between calls, and a failure comes back as nullopt.
constexpr std::string_view kDevPrefix = "/dev/";

std::optional<uint32_t> ParseHex(std::string_view text) {
  if (text.empty() || text.size() > 8) return std::nullopt;
  uint32_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
  // from_chars stops at the first character that is no hex digit, so text such as 12G4 parses in
  // part; the end check refuses it.
  if (ec != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace

std::optional<HidrawIdentity> ParseHidUevent(std::string_view uevent) {
  std::optional<HidrawIdentity> identity;
  std::string serial;
  while (!uevent.empty()) {
    const std::size_t end = uevent.find('\n');
    const std::string_view line = uevent.substr(0, end);
    uevent = end == std::string_view::npos ? std::string_view{} : uevent.substr(end + 1);
    if (line.starts_with("HID_ID=")) {
      // bus:vendor:product, each in hexadecimal.
      const std::string_view value = line.substr(7);
      const std::size_t first = value.find(':');
      const std::size_t second = value.find(':', first == std::string_view::npos ? 0 : first + 1);
      if (first == std::string_view::npos || second == std::string_view::npos) continue;
      const auto vendor = ParseHex(value.substr(first + 1, second - first - 1));
      const auto product = ParseHex(value.substr(second + 1));
      // 0003:00001209:00007308 has its colons at 4 and 13 and gives 0x1209 and 0x7308. The fields
      // are wider than 16 bits, so larger values are refused before the casts could cut them.
      if (!vendor || !product || *vendor > 0xFFFF || *product > 0xFFFF) continue;
      identity =
          HidrawIdentity{static_cast<uint16_t>(*vendor), static_cast<uint16_t>(*product), {}};
    } else if (line.starts_with("HID_UNIQ=")) {
      serial = std::string(line.substr(9));
    }
  }
  // The serial waits until here because HID_UNIQ may come before HID_ID.
  if (identity) identity->serial = serial;
  return identity;
}

std::optional<HidrawIdentity> ReadHidrawIdentity(const std::string& devicePath) {
  if (!devicePath.starts_with(kDevPrefix)) return std::nullopt;
  const std::string node = devicePath.substr(kDevPrefix.size());
  if (!node.starts_with("hidraw") || node.find('/') != std::string::npos) return std::nullopt;
  std::ifstream in("/sys/class/hidraw/" + node + "/device/uevent");
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  return ParseHidUevent(text.str());
}

}  // namespace qtx::ctl
