// Derives the firmware version and its text from the HID release number.
#include "config/firmware_version.h"

namespace qtx {

FirmwareVersion FirmwareVersionFromRelease(uint16_t releaseNumber) {
  static constexpr char kHexDigits[] = "0123456789ABCDEF";
  FirmwareVersion version;
  version.major = static_cast<int16_t>(releaseNumber / 256);
  version.minor = static_cast<int16_t>(releaseNumber % 256);
  version.text = std::to_string(version.major);
  version.text += '.';
  version.text += kHexDigits[version.minor / 16];
  version.text += kHexDigits[version.minor % 16];
  return version;
}

}  // namespace qtx
