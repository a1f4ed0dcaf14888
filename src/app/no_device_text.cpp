// What the device caption row says while no device is open.
#include "app/no_device_text.h"

#include <cerrno>
#include <cstring>

#include "app/window_texts.h"
#include "device/device_family.h"

namespace qtx {

// Walks the failures in order and returns at the first one of the family, so later ones go
// unreported. An empty list, or one of foreign devices only, falls through to the last line.
QString NoDeviceText(const std::vector<OpenFailure>& failures) {
  for (const OpenFailure& failure : failures) {
    if (!family::BelongsToFamily(failure.vendorId, failure.productId)) continue;
    const QString model = QString::fromLatin1(family::ModelName(failure.productId));
    const QString path = QString::fromStdString(failure.path);
    if (failure.error == EACCES || failure.error == EPERM) {
      // The two-argument arg fills both markers in one pass, so a percent sign in the path is not
      // taken for a marker.
      return QString::fromUtf8(texts::kDeviceNotPermitted).arg(model, path);
    }
    return QString::fromUtf8(texts::kDeviceNotOpened)
        .arg(model, path, QString::fromLocal8Bit(std::strerror(failure.error)));
  }
  return QString::fromUtf8(texts::kNoDeviceFound);
}

}  // namespace qtx
