// Finding the family's devices among the HID interfaces and reading what names them.
#include "device/family_walk.h"

#include <array>

#include "device/device_family.h"
#include "device/device_string_text.h"
#include "device/sleeper.h"

namespace qtx {

namespace {

using StringQuery = bool (HidPlatform::*)(Handle, std::span<uint8_t>);

// One string query into a zeroed buffer, so a device that leaves its string unterminated shows
// no leftovers of the string before it.
std::optional<QString> QueryString(HidPlatform& hid, StringQuery query, Handle handle) {
  std::array<uint8_t, kStringBufferSize> buffer{};
  if (!(hid.*query)(handle, std::span<uint8_t>(buffer).first(kStringQueryLength))) {
    return std::nullopt;
  }
  return DeviceStringText(buffer);
}

}  // namespace

bool WalkedInterface::InFamily() const {
  return family::BelongsToFamily(attributes.VendorID, attributes.ProductID);
}

WalkedInterface OpenInterface(HidPlatform& hid, const std::string& path) {
  WalkedInterface visited;
  visited.path = path;
  visited.handle = hid.Open(path, false);
  visited.attributes.Size = 12;
  // A failed query leaves the record as prepared, both IDs 0.
  if (visited.handle != kClosedHandle) hid.GetAttributes(visited.handle, visited.attributes);
  return visited;
}

std::optional<QString> ReadSerialNumber(HidPlatform& hid, Handle handle) {
  return QueryString(hid, &HidPlatform::GetSerialNumberString, handle);
}

void WalkInterfaces(HidPlatform& hid, std::span<const std::string> interfaces,
                    const std::function<WalkStep(const WalkedInterface&)>& visit) {
  for (const std::string& path : interfaces) {
    WalkedInterface visited = OpenInterface(hid, path);
    if (visited.InFamily()) visited.serial = ReadSerialNumber(hid, visited.handle);
    if (visit(visited) == WalkStep::KeepOpenAndStop) return;
    if (visited.handle != kClosedHandle) hid.Close(visited.handle);
  }
}

DeviceLabels ReadDeviceLabels(HidPlatform& hid, Sleeper& sleeper, Handle stringHandle,
                              const HidAttributes& attributes) {
  DeviceLabels labels;
  labels.manufacturer = QueryString(hid, &HidPlatform::GetManufacturerString, stringHandle);
  labels.firmware = FirmwareVersionFromRelease(attributes.VersionNumber);
  sleeper.Sleep(family::kRequestPauseMs);
  labels.product = QueryString(hid, &HidPlatform::GetProductString, stringHandle);
  sleeper.Sleep(family::kRequestPauseMs);
  return labels;
}

}  // namespace qtx
