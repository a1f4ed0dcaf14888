// Walking the HID interfaces for the devices of the family.
#include "family_listing.h"

#include <cstdio>

#include "device/device_family.h"
#include "device/family_walk.h"
#include "device/hid_platform.h"
#include "device/open_failure_text.h"

namespace qtx::ctl {

namespace {

// The platform's record of the latest failed open of path, if it keeps one.
std::optional<OpenFailure> FailureOf(const HidPlatform& hid, const std::string& path) {
  for (const OpenFailure& failure : hid.OpenFailures()) {
    if (failure.path == path) return failure;
  }
  return std::nullopt;
}

// An error of 0 means that no number is known, and it gets the access hint just as a permission
// failure does. Any other error is worded by OpenFailureText.
std::string ReasonText(const std::string& path, uint16_t productId, int error) {
  const OpenFailure failure{path, family::kVendorId, productId, error};
  if (error == 0 || IsPermissionFailure(failure)) return "cannot open " + path + ": " + kAccessHint;
  return OpenFailureText(failure).toUtf8().toStdString();
}

}  // namespace

// Takes the most exact source first: the failure recorded for this path, then the platform's
// latest message, then the access hint.
std::string OpenFailureReason(const HidPlatform& hid, const std::string& path) {
  if (const std::optional<OpenFailure> failure = FailureOf(hid, path)) {
    return ReasonText(path, failure->productId, failure->error);
  }
  // No errno kept for the node: the backend's own words, when it has them, say more than a
  // guess at the permission.
  if (const std::string reason = hid.LastFailure(); !reason.empty()) {
    return "cannot open " + path + ": " + reason;
  }
  // With error 0 this gives the access hint; the product ID of 0 does not appear in that text.
  return ReasonText(path, 0, 0);
}

// Uses the error stored when the device was listed, so the platform is not asked again and later
// failures cannot change the answer.
std::string OpenFailureReason(const ListedDevice& device) {
  return ReasonText(device.path, device.productId, device.openError);
}

// Devices that cannot be opened are listed too, as long as they can be identified without opening,
// so that a command can name them and say why they failed.
std::vector<ListedDevice> ListFamilyDevices(HidPlatform& hid, const UnopenedIdentity& unopened) {
  std::vector<ListedDevice> devices;
  WalkInterfaces(hid, hid.PresentInterfaces(), [&](const WalkedInterface& visited) {
    if (visited.handle == kClosedHandle) {
      const std::optional<HidrawIdentity> identity =
          unopened ? unopened(visited.path) : std::nullopt;
      // An interface that did not open may be any HID device, so its IDs are checked here. Without
      // a lookup function, or when it finds no identity, the interface is left out.
      if (identity && family::BelongsToFamily(identity->vendorId, identity->productId)) {
        // The version is nullopt because the device was not opened, and the false marks it as
        // such.
        devices.push_back(ListedDevice{identity->serial, identity->productId, std::nullopt,
                                       visited.path, false,
                                       FailureOf(hid, visited.path).value_or(OpenFailure{}).error});
      }
    } else if (visited.serial) {
      // An opened interface is listed only if its serial was read.
      devices.push_back(ListedDevice{visited.serial->toUtf8().toStdString(),
                                     visited.attributes.ProductID,
                                     visited.attributes.VersionNumber, visited.path, true});
    }
    // Each handle is closed before the next interface, so the list holds paths and no open
    // devices.
    return WalkStep::CloseAndGoOn;
  });
  return devices;
}

std::string ModelName(uint16_t productId) {
  if (const char* name = family::ModelName(productId)) return name;
  char text[16];
  // An unknown model is named by its ID in four hex digits, zeros in front: 26 gives "001a".
  std::snprintf(text, sizeof text, "%04x", productId);
  return text;
}

bool IsSingleOutputModel(uint16_t productId) { return productId == family::kSingleOutputProductId; }

}  // namespace qtx::ctl
