// The map service's search address for a position.
#pragma once

#include <string>
#include <string_view>

namespace qtx {

inline constexpr char kMapSearchPath[] = "/maps/search/?api=1&query=";

// value as a plain decimal: at most 15 significant digits, no trailing zeros, a point as the
// decimal separator in every locale, no exponent. Zero (negative zero too) and values that are
// not finite give "0".
std::string CoordinateText(double value);

// host, the search path and query, latitude, "," and longitude.
std::string MapSearchAddress(std::string_view host, double latitude, double longitude);

}  // namespace qtx
