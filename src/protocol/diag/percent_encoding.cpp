// Percent-encoding of query values for the web addresses the tool opens.
#include "diag/percent_encoding.h"

namespace qtx {
namespace {

// Explicit ranges keep the test independent of the C locale, and bytes from 0x80 up fail it.
constexpr bool IsUnreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.' || c == '_' || c == '~';
}

constexpr char kHexDigits[] = "0123456789ABCDEF";

}  // namespace

std::string PercentEncode(std::string_view bytes) {
  std::string encoded;
  encoded.reserve(bytes.size());
  for (const char ch : bytes) {
    // char may be signed; without the cast, byte 0xC3 would index kHexDigits with a negative
    // number instead of giving "%C3".
    const auto c = static_cast<unsigned char>(ch);
    if (IsUnreserved(c)) {
      encoded.push_back(ch);
    } else {
      encoded.push_back('%');
      encoded.push_back(kHexDigits[c >> 4]);
      encoded.push_back(kHexDigits[c & 0x0F]);
    }
  }
  return encoded;
}

}  // namespace qtx
