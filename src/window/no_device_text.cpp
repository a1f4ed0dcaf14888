// What the device caption row says while no device is open.
#include "no_device_text.h"

#include "window_texts.h"
#include "device/device_family.h"
#include "device/open_failure_text.h"

namespace qtx {

QString NoDeviceText(const std::vector<OpenFailure>& failures) {
  for (const OpenFailure& failure : failures) {
    if (family::BelongsToFamily(failure.vendorId, failure.productId)) {
      return OpenFailureText(failure);
    }
  }
  return QString::fromUtf8(texts::kNoDeviceFound);
}

}  // namespace qtx
