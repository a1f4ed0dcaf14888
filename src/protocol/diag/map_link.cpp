// The map service's search address for a position.
#include "diag/map_link.h"

#include <charconv>
#include <cmath>
#include <system_error>

namespace qtx {
namespace {

// A double holds 15 significant decimal digits faithfully, so 0.1 comes out as 0.1 and not with a
// binary tail.
constexpr int kSignificantDigits = 15;

}  // namespace

std::string CoordinateText(double value) {
  if (!std::isfinite(value) || value == 0.0) return "0";

  // Scientific form rounds to the significant digits without the C library's locale.
  char buffer[64];
  // Precision counts the digits after the point, hence one less than the significant ones. 47.5
  // gives "4.75000000000000e+01".
  const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value,
                                          std::chars_format::scientific, kSignificantDigits - 1);
  if (error != std::errc()) return "0";
  const std::string_view scientific(buffer, static_cast<std::size_t>(end - buffer));

  const std::size_t e = scientific.find('e');
  std::string_view mantissa = scientific.substr(0, e);
  std::string_view exponentText = scientific.substr(e + 1);
  // from_chars accepts a minus but no plus; with the plus left in, parsing would fail and exponent
  // would stay 0.
  if (exponentText.front() == '+') exponentText.remove_prefix(1);
  int exponent = 0;
  std::from_chars(exponentText.data(), exponentText.data() + exponentText.size(), exponent);
  const bool negative = mantissa.front() == '-';
  if (negative) mantissa.remove_prefix(1);

  std::string digits;
  for (const char c : mantissa) {
    if (c != '.') digits.push_back(c);
  }
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();

  std::string text = negative ? "-" : "";
  // Exponent -2 with digits "5" gives "0.", one zero and "5": 0.05.
  if (exponent < 0) {
    text += "0.";
    text.append(static_cast<std::size_t>(-exponent - 1), '0');
    text += digits;
    return text;
  }
  const auto integerDigits = static_cast<std::size_t>(exponent) + 1;
  // No fraction remains, so zeros fill up to the units place: 120 has digits "12" and exponent 2,
  // needs three integer digits and gets one zero.
  if (digits.size() <= integerDigits) {
    text += digits;
    text.append(integerDigits - digits.size(), '0');
    return text;
  }
  text += digits.substr(0, integerDigits);
  text += '.';
  text += digits.substr(integerDigits);
  return text;
}

// Nothing is percent-encoded here: host is taken as given, and CoordinateText yields just digits,
// a point and a minus.
std::string MapSearchAddress(std::string_view host, double latitude, double longitude) {
  std::string address(host);
  address += kMapSearchPath;
  address += CoordinateText(latitude);
  address += ',';
  address += CoordinateText(longitude);
  return address;
}

}  // namespace qtx
