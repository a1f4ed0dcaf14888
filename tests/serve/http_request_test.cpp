// Request heads as clients, broken clients and hostile ones send them, byte for byte.
#include "http_request.h"

#include <gtest/gtest.h>

#include <string>

namespace qtx::serve {
namespace {

// Hands request heads to ParseHttpRequestHead as plain strings and checks whether each is
// complete, incomplete or refused with an HTTP status. One parameterised test body runs over a
// table of HeadCase rows; fields that do not apply to a row's outcome hold fillers and are not
// compared. Two further tests cover what a single row cannot: two requests in one buffer,
// separated by the consumed count, and each shorter prefix of a valid head. No socket takes part,
// and each call gets its whole input at once.
struct HeadCase {
  // Becomes part of the test's name, so it must be unique and made of letters, digits and
  // underscores.
  const char* name;
  std::string bytes;
  HttpParse outcome;
  int status;           // with kRefused
  const char* method;   // with kComplete
  const char* path;
  bool keepAlive;
};

// Holds no state and just ties the suite to its parameter type. The table's tests are registered
// under the prefix Cases, as in Cases/HttpRequestHeadTest.Reads/no_host, which keeps them apart
// from the plain tests of the same suite name further down.
class HttpRequestHeadTest : public ::testing::TestWithParam<HeadCase> {};

TEST_P(HttpRequestHeadTest, Reads) {
  const HeadCase& c = GetParam();
  const HttpParseResult result = ParseHttpRequestHead(c.bytes);
  // The outcome comes first and ends the test on a mismatch, because the status and the request
  // are compared just for the outcome they belong to.
  ASSERT_EQ(result.outcome, c.outcome) << "status " << result.status;
  if (c.outcome == HttpParse::kRefused) {
    EXPECT_EQ(result.status, c.status);
  }
  if (c.outcome == HttpParse::kComplete) {
    EXPECT_EQ(result.request.method, c.method);
    EXPECT_EQ(result.request.path, c.path);
    EXPECT_EQ(result.request.keepAlive, c.keepAlive);
    // The consumed count must include the empty line that ends the head. In the row "head" it is
    // 24 + 22 + 2 = 48, and bytes 44 to 47 are the two line ends.
    EXPECT_EQ(c.bytes.substr(0, result.consumed).substr(result.consumed - 4), "\r\n\r\n");
  }
}

// Carries its own line end, so one more empty line completes a head. HTTP/1.1 rows need it exactly
// once: no_host and two_hosts both give 400, while the HTTP/1.0 rows do without.
const std::string kHost = "Host: 127.0.0.1:9810\r\n";

// HTTP/1.1 keeps the connection unless the Connection list holds close, in whatever letter case;
// HTTP/1.0 closes it unless keep-alive is asked for. A body is not accepted: a nonzero length
// gives 413, even one too large for 64 bits, and chunked coding alone gives 411, while "000"
// counts as no body. Contradictory framing, such as a length together with chunked coding or two
// different lengths, gives 400. An absolute target is reduced to its path, or to "/" if it has
// none.
INSTANTIATE_TEST_SUITE_P(
    Cases, HttpRequestHeadTest,
    ::testing::Values(
        HeadCase{"prometheus_get", "GET /metrics HTTP/1.1\r\n" + kHost +
                     "User-Agent: Prometheus/2.42.0\r\nAccept: text/plain;version=0.0.4;q=1\r\n"
                     "Accept-Encoding: gzip\r\nX-Prometheus-Scrape-Timeout-Seconds: 10\r\n\r\n",
                 HttpParse::kComplete, 0, "GET", "/metrics", true},
        HeadCase{"head", "HEAD /metrics HTTP/1.1\r\n" + kHost + "\r\n", HttpParse::kComplete, 0, "HEAD", "/metrics", true},
        HeadCase{"query_dropped", "GET /metrics?x=1 HTTP/1.1\r\n" + kHost + "\r\n", HttpParse::kComplete, 0, "GET", "/metrics", true},
        HeadCase{"connection_close", "GET /metrics HTTP/1.1\r\n" + kHost + "Connection: keep-alive, Close\r\n\r\n",
                 HttpParse::kComplete, 0, "GET", "/metrics", false},
        HeadCase{"http10_closes", "GET /metrics HTTP/1.0\r\n\r\n", HttpParse::kComplete, 0, "GET", "/metrics", false},
        HeadCase{"http10_keep_alive", "GET /metrics HTTP/1.0\r\nConnection: keep-alive\r\n\r\n",
                 HttpParse::kComplete, 0, "GET", "/metrics", true},
        HeadCase{"leading_empty_lines", "\r\n\r\nGET / HTTP/1.1\r\n" + kHost + "\r\n", HttpParse::kComplete, 0, "GET", "/", true},
        HeadCase{"zero_length_body", "POST /metrics HTTP/1.1\r\n" + kHost + "Content-Length: 000\r\n\r\n",
                 HttpParse::kComplete, 0, "POST", "/metrics", true},
        HeadCase{"unfinished", "GET /metrics HTTP/1.1\r\n" + kHost, HttpParse::kIncomplete, 0, "", "", true},
        HeadCase{"nothing", "", HttpParse::kIncomplete, 0, "", "", true},
        HeadCase{"announced_body", "POST /metrics HTTP/1.1\r\n" + kHost + "Content-Length: 10000000000\r\n\r\n",
                 HttpParse::kRefused, 413, "", "", true},
        HeadCase{"huge_length", "GET /metrics HTTP/1.1\r\n" + kHost + "Content-Length: 99999999999999999999999999\r\n\r\n",
                 HttpParse::kRefused, 413, "", "", true},
        HeadCase{"chunked_body", "POST /metrics HTTP/1.1\r\n" + kHost + "Transfer-Encoding: chunked\r\n\r\n",
                 HttpParse::kRefused, 411, "", "", true},
        HeadCase{"smuggling", "POST / HTTP/1.1\r\n" + kHost + "Content-Length: 0\r\nTransfer-Encoding: chunked\r\n\r\n",
                 HttpParse::kRefused, 400, "", "", true},
        HeadCase{"two_lengths", "GET / HTTP/1.1\r\n" + kHost + "Content-Length: 0\r\nContent-Length: 5\r\n\r\n",
                 HttpParse::kRefused, 400, "", "", true},
        HeadCase{"negative_length", "GET / HTTP/1.1\r\n" + kHost + "Content-Length: -1\r\n\r\n", HttpParse::kRefused, 400, "", "", true},
        HeadCase{"no_host", "GET /metrics HTTP/1.1\r\n\r\n", HttpParse::kRefused, 400, "", "", true},
        HeadCase{"two_hosts", "GET /metrics HTTP/1.1\r\n" + kHost + kHost + "\r\n", HttpParse::kRefused, 400, "", "", true},
        HeadCase{"space_before_colon", "GET / HTTP/1.1\r\n" + kHost + "Content-Length : 5\r\n\r\n", HttpParse::kRefused, 400, "", "", true},
        HeadCase{"folded_line", "GET / HTTP/1.1\r\n" + kHost + "X-A: b\r\n c\r\n\r\n", HttpParse::kRefused, 400, "", "", true},
        HeadCase{"bare_line_feed", "GET / HTTP/1.1\n" + kHost + "\r\n\r\n", HttpParse::kRefused, 400, "", "", true},
        HeadCase{"control_in_value", "GET / HTTP/1.1\r\n" + kHost + "X-A: \x1b[2J\r\n\r\n", HttpParse::kRefused, 400, "", "", true},
        HeadCase{"absolute_form", "GET http://127.0.0.1:9810/metrics?a HTTP/1.1\r\n" + kHost + "\r\n", HttpParse::kComplete, 0, "GET", "/metrics", true},
        HeadCase{"absolute_form_without_path", "GET HTTP://x HTTP/1.1\r\n" + kHost + "\r\n", HttpParse::kComplete, 0, "GET", "/", true},
        HeadCase{"absolute_form_without_host", "GET http:///metrics HTTP/1.1\r\n" + kHost + "\r\n", HttpParse::kRefused, 400, "", "", true},
        HeadCase{"other_target_form", "GET metrics HTTP/1.1\r\n" + kHost + "\r\n", HttpParse::kRefused, 400, "", "", true},
        HeadCase{"no_version", "GET /metrics\r\n\r\n", HttpParse::kRefused, 400, "", "", true},
        HeadCase{"http2", "GET /metrics HTTP/2.0\r\n" + kHost + "\r\n", HttpParse::kRefused, 505, "", "", true},
        HeadCase{"lower_case_version", "GET /metrics http/1.1\r\n" + kHost + "\r\n", HttpParse::kRefused, 400, "", "", true},
        HeadCase{"too_many_fields", "GET / HTTP/1.1\r\n" + kHost + [] {
                   std::string fields;
                   // Adds X-0 to X-69, which come to 620 bytes, far less than the 9000 in
                   // head_too_large. This row is therefore about the number of fields, not the
                   // size of the head.
                   for (int i = 0; i < 70; ++i) fields += "X-" + std::to_string(i) + ": 1\r\n";
                   return fields;
                 }() + "\r\n",
                 HttpParse::kRefused, 431, "", "", true},
        HeadCase{"head_too_large", "GET / HTTP/1.1\r\n" + kHost + "X-A: " + std::string(9000, 'a') + "\r\n\r\n",
                 HttpParse::kRefused, 431, "", "", true},
        HeadCase{"endless_head", "GET / HTTP/1.1\r\nX-A: " + std::string(kMaxRequestHeadBytes, 'a'),
                 HttpParse::kRefused, 431, "", "", true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(HttpRequestHeadTest, PipelinedRequestsAreReadOneAtATime) {
  const std::string first = "GET /metrics HTTP/1.1\r\n" + kHost + "\r\n";
  const std::string second = "HEAD /other HTTP/1.1\r\n" + kHost + "Connection: close\r\n\r\n";
  const HttpParseResult a = ParseHttpRequestHead(first + second);
  ASSERT_EQ(a.outcome, HttpParse::kComplete);
  // The first head is 47 bytes long, and the count must stop there although more input follows; a
  // larger one would swallow the start of the second request.
  EXPECT_EQ(a.consumed, first.size());
  const HttpParseResult b = ParseHttpRequestHead((first + second).substr(a.consumed));
  ASSERT_EQ(b.outcome, HttpParse::kComplete);
  EXPECT_EQ(b.request.path, "/other");
  // The close belongs to the second request and is found only after the first has been cut off.
  EXPECT_FALSE(b.request.keepAlive);
}

TEST(HttpRequestHeadTest, EveryPrefixOfAHeadIsIncomplete) {
  const std::string head = "GET /metrics HTTP/1.1\r\n" + kHost + "Connection: close\r\n\r\n";
  // The head has 66 bytes, so n runs from 0, the empty input, to 65, where just the last line feed
  // is missing. Prefixes that end before the Host line must be incomplete too, not refused with
  // 400: a missing field can be judged only once the head has ended.
  for (std::size_t n = 0; n < head.size(); ++n) {
    EXPECT_EQ(ParseHttpRequestHead(head.substr(0, n)).outcome, HttpParse::kIncomplete) << n;
  }
}

}  // namespace
}  // namespace qtx::serve
