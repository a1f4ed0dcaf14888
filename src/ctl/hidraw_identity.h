// What sysfs tells about a hidraw node that this user cannot open: its IDs and serial number.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qtx::ctl {

struct HidrawIdentity {
  uint16_t vendorId = 0;
  uint16_t productId = 0;
  std::string serial;  // HID_UNIQ, the USB serial number string
};

// Parses the uevent text of a HID device: HID_ID=0003:00001209:00007308 and HID_UNIQ=serial.
// Nullopt without a well-formed HID_ID.
std::optional<HidrawIdentity> ParseHidUevent(std::string_view uevent);

// Reads /sys/class/hidraw/<node>/device/uevent for a /dev/hidraw<N> path.
std::optional<HidrawIdentity> ReadHidrawIdentity(const std::string& devicePath);

}  // namespace qtx::ctl
