// Percent-encoding of query values for the web addresses the tool opens.
#pragma once

#include <string>
#include <string_view>

namespace qtx {

// Keeps the unreserved bytes A-Z a-z 0-9 - . _ ~ and writes every other byte of bytes (the
// UTF-8 of a text) as "%" and two upper-case hexadecimal digits.
std::string PercentEncode(std::string_view bytes);

}  // namespace qtx
