// Fuzzes the metrics endpoint's request-head parser with any bytes a client may send: a head
// it completes ends in its blank line within the size cap, reads the same with any bytes after
// it, and none of its prefixes reads as complete or refused; a refusal is one of the endpoint's
// statuses; only a head below the cap may wait for more.
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "http_request.h"

using qtx::serve::HttpParse;
using qtx::serve::HttpParseResult;
using qtx::serve::kMaxRequestHeadBytes;
using qtx::serve::ParseHttpRequestHead;

namespace {

bool SameRequest(const HttpParseResult& a, const HttpParseResult& b) {
  return a.outcome == b.outcome && a.consumed == b.consumed && a.status == b.status &&
         a.request.method == b.request.method && a.request.path == b.request.path &&
         a.request.minorVersion == b.request.minorVersion && a.request.keepAlive == b.request.keepAlive;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const HttpParseResult result = ParseHttpRequestHead(bytes);
  switch (result.outcome) {
    case HttpParse::kIncomplete:
      FUZZ_CHECK(size < kMaxRequestHeadBytes);
      break;
    case HttpParse::kRefused:
      FUZZ_CHECK(result.status == 400 || result.status == 411 || result.status == 413 ||
                 result.status == 431 || result.status == 505);
      break;
    case HttpParse::kComplete: {
      FUZZ_CHECK(result.consumed >= 4 && result.consumed <= size && result.consumed <= kMaxRequestHeadBytes);
      FUZZ_CHECK(bytes.substr(result.consumed - 4, 4) == "\r\n\r\n");
      FUZZ_CHECK(!result.request.method.empty());
      FUZZ_CHECK(!result.request.path.empty() && result.request.path.front() == '/');
      for (char c : result.request.path) {
        FUZZ_CHECK(static_cast<unsigned char>(c) > 0x20 && static_cast<unsigned char>(c) < 0x7f && c != '?');
      }
      FUZZ_CHECK(result.request.minorVersion >= 0 && result.request.minorVersion <= 9);
      // What follows the head (the next pipelined request) does not change it.
      FUZZ_CHECK(SameRequest(ParseHttpRequestHead(bytes.substr(0, result.consumed)), result));
      FUZZ_CHECK(SameRequest(ParseHttpRequestHead(std::string(bytes) + "GARBAGE\r\n"), result));
      // Sent in pieces, it waits until the last byte of its blank line.
      FUZZ_CHECK(ParseHttpRequestHead(bytes.substr(0, result.consumed - 1)).outcome == HttpParse::kIncomplete);
      FUZZ_CHECK(ParseHttpRequestHead(bytes.substr(0, result.consumed / 2)).outcome == HttpParse::kIncomplete);
      break;
    }
  }
  return 0;
}
