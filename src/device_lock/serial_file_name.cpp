// Escaping serial numbers for file names.
#include "serial_file_name.h"

#include <QByteArray>
#include <QCryptographicHash>

namespace qtx::serve {
namespace {

constexpr std::size_t kMaxNameBytes = 200;  // room for ".lock" and a temporary suffix in 255
constexpr std::size_t kKeptPrefixBytes = 128;

bool Kept(char c, bool first) {
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_') {
    return true;
  }
  return !first && (c == '.' || c == '-');
}

void AppendEscaped(std::string& name, char c) {
  static constexpr char kHex[] = "0123456789abcdef";
  const auto byte = static_cast<unsigned char>(c);
  name += "\\x";
  name += kHex[byte >> 4];
  name += kHex[byte & 0xf];
}

}  // namespace

std::string SerialFileName(const std::string& serial) {
  if (serial.empty()) return "\\x";
  std::string name;
  // Each escape stays whole in the kept prefix of a long name.
  std::size_t prefixEnd = 0;
  for (std::size_t i = 0; i < serial.size(); ++i) {
    if (Kept(serial[i], i == 0)) {
      name += serial[i];
    } else {
      AppendEscaped(name, serial[i]);
    }
    if (name.size() <= kKeptPrefixBytes) prefixEnd = name.size();
  }
  if (name == "locks") return "\\x6cocks";
  if (name.size() <= kMaxNameBytes) return name;
  const QByteArray digest =
      QCryptographicHash::hash(QByteArray(serial.data(), static_cast<qsizetype>(serial.size())),
                               QCryptographicHash::Sha256)
          .toHex();
  return name.substr(0, prefixEnd) + "\\x+" + digest.toStdString();
}

}  // namespace qtx::serve
