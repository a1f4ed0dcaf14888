// Turns the UTF-16LE answer of a HID string query into the single-byte text the window shows.
#include "device/device_string_text.h"

#include <QByteArray>

namespace qtx {

QString DeviceStringText(std::span<const uint8_t> buffer) {
  QByteArray bytes;
  bytes.reserve(static_cast<qsizetype>(kMaxStringChars));
  for (std::size_t i = 0; i < kMaxStringChars && 2 * i < buffer.size(); ++i) {
    const uint8_t low = buffer[2 * i];
    if (low == 0) break;
    bytes.append(static_cast<char>(low));
  }
  return QString::fromLatin1(bytes);
}

}  // namespace qtx
