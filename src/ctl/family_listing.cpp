// Walking the HID interfaces for the devices of the family.
#include "family_listing.h"

#include <array>
#include <cstdio>

#include "device/device_family.h"
#include "device/device_string_text.h"
#include "device/hid_platform.h"
#include "device/open_failure_text.h"

namespace qtx::ctl {

namespace {

// Closes the handle it holds when it goes out of scope.
class ScopedHandle {
 public:
  ScopedHandle(HidPlatform& hid, Handle handle) : hid_(hid), handle_(handle) {}
  ~ScopedHandle() {
    if (handle_ != kClosedHandle) hid_.Close(handle_);
  }
  ScopedHandle(const ScopedHandle&) = delete;
  ScopedHandle& operator=(const ScopedHandle&) = delete;
  Handle get() const { return handle_; }

 private:
  HidPlatform& hid_;
  Handle handle_;
};

// The platform's record of the latest failed open of path, if it keeps one.
std::optional<OpenFailure> FailureOf(const HidPlatform& hid, const std::string& path) {
  for (const OpenFailure& failure : hid.OpenFailures()) {
    if (failure.path == path) return failure;
  }
  return std::nullopt;
}

std::string ReasonText(const std::string& path, uint16_t productId, int error) {
  const OpenFailure failure{path, family::kVendorId, productId, error};
  if (error == 0 || IsPermissionFailure(failure)) return "cannot open " + path + ": " + kAccessHint;
  return OpenFailureText(failure).toUtf8().toStdString();
}

}  // namespace

std::string OpenFailureReason(const HidPlatform& hid, const std::string& path) {
  const std::optional<OpenFailure> failure = FailureOf(hid, path);
  return failure ? ReasonText(path, failure->productId, failure->error) : ReasonText(path, 0, 0);
}

std::string OpenFailureReason(const ListedDevice& device) {
  return ReasonText(device.path, device.productId, device.openError);
}

std::vector<ListedDevice> ListFamilyDevices(HidPlatform& hid, const UnopenedIdentity& unopened) {
  std::vector<ListedDevice> devices;
  for (const std::string& path : hid.PresentInterfaces()) {
    const ScopedHandle handle(hid, hid.Open(path, false));
    if (handle.get() == kClosedHandle) {
      const std::optional<HidrawIdentity> identity = unopened ? unopened(path) : std::nullopt;
      if (identity && family::BelongsToFamily(identity->vendorId, identity->productId)) {
        devices.push_back(ListedDevice{identity->serial, identity->productId, std::nullopt, path,
                                       false, FailureOf(hid, path).value_or(OpenFailure{}).error});
      }
      continue;
    }
    HidAttributes attributes;
    attributes.Size = 12;
    if (!hid.GetAttributes(handle.get(), attributes) ||
        !family::BelongsToFamily(attributes.VendorID, attributes.ProductID)) {
      continue;
    }
    std::array<uint8_t, kStringBufferSize> serial{};
    if (!hid.GetSerialNumberString(handle.get(),
                                   std::span<uint8_t>(serial).first(kStringQueryLength))) {
      continue;
    }
    devices.push_back(ListedDevice{DeviceStringText(serial).toUtf8().toStdString(),
                                   attributes.ProductID, attributes.VersionNumber, path, true});
  }
  return devices;
}

std::string ModelName(uint16_t productId) {
  if (const char* name = family::ModelName(productId)) return name;
  char text[16];
  std::snprintf(text, sizeof text, "%04x", productId);
  return text;
}

bool IsSingleOutputModel(uint16_t productId) { return productId == family::kSingleOutputProductId; }

}  // namespace qtx::ctl
