// The walk over the HID interfaces for the family's devices and the reads of a device's serial
// number and identity: the one road by which the window and the command line find and name a
// device.
#pragma once

#include <QString>
#include <functional>
#include <optional>
#include <span>
#include <string>

#include "config/firmware_version.h"
#include "device/hid_platform.h"

namespace qtx {

class Sleeper;

// An interface the walk visits: opened, its attributes and, for a device of the family, its
// serial number read.
struct WalkedInterface {
  std::string path;
  Handle handle = kClosedHandle;  // kClosedHandle when the open failed
  // Both IDs 0, which no device of the family has, when the open or the query failed.
  HidAttributes attributes;
  std::optional<QString> serial;  // nothing outside the family or when the query failed

  bool InFamily() const;
};

// Opens path (not overlapped) and reads its attributes; a failed open is not queried. The
// caller closes the handle.
WalkedInterface OpenInterface(HidPlatform& hid, const std::string& path);

// The serial number of an opened interface as the window lists it; nothing when the query
// fails.
std::optional<QString> ReadSerialNumber(HidPlatform& hid, Handle handle);

// What the walk does with a visited interface's handle.
enum class WalkStep { CloseAndGoOn, KeepOpenAndStop };

// Visits the interfaces in the given order, opening each, reading its attributes and, for a
// device of the family, its serial number. The walk closes each handle after visit unless visit
// keeps it open, which also ends the walk.
void WalkInterfaces(HidPlatform& hid, std::span<const std::string> interfaces,
                    const std::function<WalkStep(const WalkedInterface&)>& visit);

// The strings and firmware a device is shown with.
struct DeviceLabels {
  std::optional<QString> manufacturer;  // nothing when the query failed
  std::optional<QString> product;
  FirmwareVersion firmware;  // from the release number, whatever the strings say
};

// Reads the manufacturer and then the product string through the handle opened for string
// queries, pausing the device's request pause after each.
DeviceLabels ReadDeviceLabels(HidPlatform& hid, Sleeper& sleeper, Handle stringHandle,
                              const HidAttributes& attributes);

}  // namespace qtx
