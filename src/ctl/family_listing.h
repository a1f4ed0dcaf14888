// Finding the attached devices of the family, as the window lists them, plus the ones this user
// may not open.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "hidraw_identity.h"

namespace qtx {
class HidPlatform;
}

namespace qtx::ctl {

struct ListedDevice {
  std::string serial;  // as the window lists it: the low byte of each UTF-16 code unit
  uint16_t productId = 0;
  std::optional<uint16_t> releaseNumber;  // unknown when the device cannot be opened
  std::string path;
  bool accessible = true;  // this user may open it
  int openError = 0;       // the errno value of the failed open; 0 when unknown or opened
};

// The identity of an interface that cannot be opened; nullopt when nothing is known.
using UnopenedIdentity = std::function<std::optional<HidrawIdentity>(const std::string& path)>;

// Every device of the family in the platform's enumeration order. Each interface is opened, its
// attributes and serial number read and closed again; a device whose serial query fails is left
// out, as the window leaves it out.
std::vector<ListedDevice> ListFamilyDevices(HidPlatform& hid, const UnopenedIdentity& unopened);

// "QTX-7308" from the product ID; the ID in hexadecimal outside the family.
std::string ModelName(uint16_t productId);
bool IsSingleOutputModel(uint16_t productId);

// Why the device at path did not open, as the platform recorded it after its latest walk:
// the access hint for a permission error, the system's reason in the window's words for another
// error; with no record, the backend's reason for its latest failed call, else the access hint.
// Called right after the failed open, before any other call on the platform.
std::string OpenFailureReason(const HidPlatform& hid, const std::string& path);
std::string OpenFailureReason(const ListedDevice& device);

// Why and how: the hint for a device this user may not open.
inline constexpr char kAccessHint[] =
    "no access: install the package's udev rule (70-qtx-gpsdo.rules), then unplug and replug "
    "the device, or run as a user with access to the hidraw node";

}  // namespace qtx::ctl
