// The ADDR:PORT of the metrics endpoint as given on the command line.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qtx::serve {

inline constexpr char kDefaultMetricsHost[] = "127.0.0.1";

struct ListenAddress {
  std::string host;   // an IPv4 or IPv6 address, without brackets
  uint16_t port = 0;  // 0: any free port
};

// "PORT" and ":PORT" listen on 127.0.0.1; "ADDR:PORT" and "[IPV6]:PORT" on ADDR. Host names are
// refused, so the service never listens anywhere by surprise. On failure error says why.
std::optional<ListenAddress> ParseListenAddress(std::string_view text, std::string& error);

}  // namespace qtx::serve
