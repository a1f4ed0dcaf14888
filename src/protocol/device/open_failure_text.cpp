// Why a device of the family cannot be opened.
#include "device/open_failure_text.h"

#include <cerrno>
#include <cstring>

#include "device/device_family.h"

namespace qtx {

namespace {

constexpr char kDeviceNotPermitted[] =
    "%1 found, but this user may not open %2: install the udev rule (see README)";
constexpr char kDeviceNotOpened[] = "%1 found, but %2 cannot be opened: %3";

}  // namespace

bool IsPermissionFailure(const OpenFailure& failure) {
  return failure.error == EACCES || failure.error == EPERM;
}

QString OpenFailureText(const OpenFailure& failure) {
  const char* name = family::ModelName(failure.productId);
  // A product without a model name is shown by its ID as four hex digits, zero-padded: 0x0abc
  // becomes "0abc".
  const QString model = name != nullptr ? QString::fromLatin1(name)
                                        : QStringLiteral("%1").arg(failure.productId, 4, 16,
                                                                   QLatin1Char('0'));
  const QString path = QString::fromStdString(failure.path);
  // Both values go into one arg call, which fills the markers in a single pass, so a "%1" inside
  // the path stays plain text.
  if (IsPermissionFailure(failure)) return QString::fromUtf8(kDeviceNotPermitted).arg(model, path);
  // The strerror text is in the locale's encoding and is copied into a QString at once, as a later
  // strerror call may overwrite it.
  return QString::fromUtf8(kDeviceNotOpened)
      .arg(model, path, QString::fromLocal8Bit(std::strerror(failure.error)));
}

}  // namespace qtx
