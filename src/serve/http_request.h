// One HTTP/1.x request head as the metrics endpoint reads it: plain code on the bytes a client
// sent, every size bounded, and no body ever accepted.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace qtx::serve {

// The request line and every header together, blank line included.
inline constexpr std::size_t kMaxRequestHeadBytes = 8192;
inline constexpr std::size_t kMaxRequestHeaders = 64;

struct HttpRequest {
  std::string method;
  std::string path;  // the target without its query
  int minorVersion = 1;
  bool keepAlive = true;
};

enum class HttpParse { kIncomplete, kComplete, kRefused };

struct HttpParseResult {
  HttpParse outcome = HttpParse::kIncomplete;
  HttpRequest request;      // with kComplete
  std::size_t consumed = 0;  // with kComplete: the bytes of this head
  int status = 0;            // with kRefused: the answer's status (400, 411, 413, 431, 505)
};

// Reads the head at the front of bytes. Looks only at whole heads, so any prefix of a complete
// head is kIncomplete; a head that does not end within kMaxRequestHeadBytes is refused with 431.
// A request that announces a body is refused (413 for a length, 411 for a transfer coding)
// without any of its body being needed.
HttpParseResult ParseHttpRequestHead(std::string_view bytes);

// The status line's text for the statuses the endpoint sends ("Not Found").
std::string_view HttpReasonPhrase(int status);

}  // namespace qtx::serve
