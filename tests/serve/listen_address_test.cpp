// The metrics endpoint's ADDR:PORT grammar.
#include "listen_address.h"

#include <gtest/gtest.h>

namespace qtx::serve {
namespace {

// Checks ParseListenAddress with a table of texts, each run as its own test. A row with ok set
// gives the host and port the text must yield; a refused row must return no address and leave a
// message in the error string. The host and port of refused rows are only fillers, since the test
// returns before it compares them.
struct AddressCase {
  const char* name;
  const char* text;
  bool ok;
  const char* host;
  uint16_t port;
};

class ListenAddressTest : public ::testing::TestWithParam<AddressCase> {};

TEST_P(ListenAddressTest, Parses) {
  const AddressCase& c = GetParam();
  std::string error;
  const std::optional<ListenAddress> address = ParseListenAddress(c.text, error);
  // This has to be an ASSERT: going on with an empty optional would dereference it below.
  ASSERT_EQ(address.has_value(), c.ok) << error;
  if (!c.ok) {
    EXPECT_FALSE(error.empty());
    return;
  }
  EXPECT_EQ(address->host, c.host);
  EXPECT_EQ(address->port, c.port);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ListenAddressTest,
    ::testing::Values(AddressCase{"loopback", "127.0.0.1:9100", true, "127.0.0.1", 9100},
                      AddressCase{"port_only", "9100", true, "127.0.0.1", 9100},
                      AddressCase{"colon_port", ":9100", true, "127.0.0.1", 9100},
                      AddressCase{"any_free_port", "127.0.0.1:0", true, "127.0.0.1", 0},
                      AddressCase{"ipv6_loopback", "[::1]:9100", true, "::1", 9100},
                      AddressCase{"all_interfaces_when_asked", "0.0.0.0:9100", true, "0.0.0.0", 9100},
                      AddressCase{"host_name", "localhost:9100", false, "", 0},
                      AddressCase{"port_too_big", "127.0.0.1:65536", false, "", 0},
                      AddressCase{"port_not_a_number", "127.0.0.1:http", false, "", 0},
                      AddressCase{"no_port", "127.0.0.1:", false, "", 0},
                      AddressCase{"empty", "", false, "", 0},
                      AddressCase{"ipv6_without_brackets", "::1:9100", false, "", 0},
                      AddressCase{"unclosed_bracket", "[::1:9100", false, "", 0},
                      AddressCase{"negative_port", "127.0.0.1:-1", false, "", 0}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qtx::serve
