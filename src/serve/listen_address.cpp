// Parsing the metrics endpoint's address.
#include "listen_address.h"

#include <arpa/inet.h>

#include <charconv>

namespace qtx::serve {
namespace {

bool IsNumericAddress(const std::string& host) {
  // in6_addr is the larger of the two results, so one buffer serves both families. inet_pton
  // accepts only numeric forms and looks no name up.
  in6_addr buffer{};
  return ::inet_pton(AF_INET, host.c_str(), &buffer) == 1 ||
         ::inet_pton(AF_INET6, host.c_str(), &buffer) == 1;
}

}  // namespace

std::optional<ListenAddress> ParseListenAddress(std::string_view text, std::string& error) {
  std::string_view host;
  // Without a colon the whole text is the port: "9100" leaves host empty, and the default host is
  // filled in below.
  std::string_view port = text;
  if (!text.empty() && text.front() == '[') {
    const std::size_t close = text.find(']');
    if (close == std::string_view::npos || close + 1 >= text.size() || text[close + 1] != ':') {
      error = "expected [ADDRESS]:PORT";
      return std::nullopt;
    }
    // For "[::1]:9100" the bracket closes at index 4, so host is the 3 characters from 1 and port
    // starts at 6.
    host = text.substr(1, close - 1);
    port = text.substr(close + 2);
  } else if (const std::size_t colon = text.rfind(':'); colon != std::string_view::npos) {
    host = text.substr(0, colon);
    port = text.substr(colon + 1);
    // The split is at the last colon, so "::1:9100" leaves "::1" as host. Unbracketed, the final
    // group could equally belong to the address, so it is refused.
    if (host.find(':') != std::string_view::npos) {
      error = "write an IPv6 address in brackets: [ADDRESS]:PORT";
      return std::nullopt;
    }
  }
  unsigned value = 0;
  const auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), value);
  // from_chars stops at the first non-digit, so comparing end refuses "80x". The range test must
  // precede the narrowing to uint16_t below, which would turn 65536 into 0.
  if (port.empty() || ec != std::errc() || end != port.data() + port.size() || value > 65535) {
    error = "the port must be a number from 0 to 65535";
    return std::nullopt;
  }
  ListenAddress address{host.empty() ? std::string(kDefaultMetricsHost) : std::string(host),
                        static_cast<uint16_t>(value)};
  if (!IsNumericAddress(address.host)) {
    error = "the address must be a numeric IPv4 or IPv6 address";
    return std::nullopt;
  }
  return address;
}

}  // namespace qtx::serve
