// Parsing a request head: the request line, then header fields of which only Host,
// Content-Length, Transfer-Encoding and Connection matter here.
#include "http_request.h"

#include <algorithm>
#include <cctype>

namespace qtx::serve {
namespace {

// Turns the bytes received so far into a parsed request, a refusal status or a result that is not
// yet complete. ParseHttpRequestHead finds the blank line ending the head, lets ReadRequestLine
// fill in the method, path and default keep-alive, then walks the fields, which may change
// keep-alive. Nothing is remembered between calls, so each call needs the buffer from the start of
// the request. Checks that depend on several fields wait until all are read.
constexpr std::string_view kLineEnd = "\r\n";
constexpr std::string_view kHeadEnd = "\r\n\r\n";

bool IsTokenChar(char c) {
  static constexpr std::string_view kSymbols = "!#$%&'*+-.^_`|~";
  // The character functions are undefined for negative values, which a plain char above 0x7f can
  // be.
  const auto u = static_cast<unsigned char>(c);
  return std::isalnum(u) != 0 || kSymbols.find(c) != std::string_view::npos;
}

bool IsToken(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), IsTokenChar);
}

// Field values: visible characters, spaces and tabs, and bytes above 0x7f (obs-text).
bool IsFieldValue(std::string_view text) {
  // CR, LF and NUL fail here; an empty value passes.
  return std::all_of(text.begin(), text.end(), [](char c) {
    const auto u = static_cast<unsigned char>(c);
    return u == '\t' || (u >= 0x20 && u != 0x7f);
  });
}

std::string Lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower;
}

std::string_view TrimSpaces(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// Every comma-separated token of a Connection value, lower case.
bool HasConnectionOption(std::string_view value, std::string_view option) {
  while (!value.empty()) {
    const std::size_t comma = value.find(',');
    // Whole tokens are compared, and option must already be lower case. In "Keep-Alive, Close" the
    // second piece is trimmed and lowered to "close". Without a comma, substr takes all that is
    // left.
    if (Lower(TrimSpaces(value.substr(0, comma))) == option) return true;
    if (comma == std::string_view::npos) break;
    value.remove_prefix(comma + 1);
  }
  return false;
}

HttpParseResult Refused(int status) {
  HttpParseResult result;
  result.outcome = HttpParse::kRefused;
  result.status = status;
  return result;
}

// "GET /metrics HTTP/1.1": 0 when it reads, else the status to refuse it with.
int ReadRequestLine(std::string_view line, HttpRequest& request) {
  const std::size_t firstSpace = line.find(' ');
  const std::size_t lastSpace = line.rfind(' ');
  // Needs two separate spaces. Further spaces end up inside the target, as in "GET /a b HTTP/1.1",
  // and are refused by the character check below.
  if (firstSpace == std::string_view::npos || firstSpace == lastSpace) return 400;
  const std::string_view method = line.substr(0, firstSpace);
  std::string_view target = line.substr(firstSpace + 1, lastSpace - firstSpace - 1);
  const std::string_view version = line.substr(lastSpace + 1);
  if (!IsToken(method)) return 400;
  if (!std::all_of(target.begin(), target.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return u > 0x20 && u < 0x7f;
      })) {
    return 400;
  }
  // The absolute form a proxy sends ("http://host:port/metrics") names the same path.
  for (std::string_view scheme : {"http://", "https://"}) {
    // A target shorter than the scheme just compares unequal.
    if (Lower(target.substr(0, scheme.size())) != scheme) continue;
    const std::size_t pathAt = target.find('/', scheme.size());
    if (pathAt == scheme.size()) return 400;  // no host
    target = pathAt == std::string_view::npos ? std::string_view("/") : target.substr(pathAt);
    break;
  }
  // Also catches an empty target, which the character check lets through.
  if (target.empty() || target.front() != '/') return 400;
  // The length is tested first, so the fixed indexes below stay inside the text.
  if (version.size() != 8 || version.substr(0, 5) != "HTTP/" || version[6] != '.' ||
      std::isdigit(static_cast<unsigned char>(version[5])) == 0 ||
      std::isdigit(static_cast<unsigned char>(version[7])) == 0) {
    return 400;
  }
  // A well-formed version with another major number gets 505, a malformed one 400.
  if (version[5] != '1') return 505;
  request.method = std::string(method);
  request.path = std::string(target.substr(0, target.find('?')));
  request.minorVersion = version[7] - '0';
  // HTTP/1.1 stays open by default and 1.0 closes, until a Connection field says otherwise.
  request.keepAlive = request.minorVersion >= 1;
  return 0;
}

}  // namespace

HttpParseResult ParseHttpRequestHead(std::string_view bytes) {
  // Empty lines before a request are allowed (a client's stray CRLF after a previous body).
  std::size_t start = 0;
  while (bytes.substr(start, 2) == kLineEnd) start += 2;
  const std::size_t end = bytes.find(kHeadEnd, start);
  // The limit includes skipped empty lines. A head ending past it implies a buffer at least that
  // long, so it gets 431; only a shorter buffer may wait for more.
  if (end == std::string_view::npos || end + kHeadEnd.size() > kMaxRequestHeadBytes) {
    if (bytes.size() >= kMaxRequestHeadBytes) return Refused(431);
    return HttpParseResult{};
  }
  // Every line ends in CRLF; a lone CR or LF inside the head is malformed.
  const std::string_view head = bytes.substr(start, end + kLineEnd.size() - start);

  HttpParseResult result;
  std::size_t lineStart = 0;
  // The head keeps the CRLF of its last line, so this search and the one in the loop always
  // succeed. For "GET / HTTP/1.1" and "Host: a" the line ends are 14 and 23, and the loop stops at
  // 25, the head's size.
  std::size_t lineEnd = head.find(kLineEnd);
  const auto lineHasStrayBreak = [](std::string_view line) {
    return line.find('\r') != std::string_view::npos || line.find('\n') != std::string_view::npos;
  };
  const std::string_view requestLine = head.substr(0, lineEnd);
  if (lineHasStrayBreak(requestLine)) return Refused(400);
  if (const int refusal = ReadRequestLine(requestLine, result.request); refusal != 0) {
    return Refused(refusal);
  }

  int hosts = 0;
  bool lengthSeen = false;
  bool transferCoding = false;
  std::string length;
  std::size_t fields = 0;
  for (lineStart = lineEnd + 2; lineStart < head.size(); lineStart = lineEnd + 2) {
    lineEnd = head.find(kLineEnd, lineStart);
    const std::string_view line = head.substr(lineStart, lineEnd - lineStart);
    if (lineHasStrayBreak(line)) return Refused(400);
    // Counted before the field is parsed, so repeated and unknown names use up the limit too.
    if (++fields > kMaxRequestHeaders) return Refused(431);
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) return Refused(400);
    // A space before the colon and folded lines are refused, as the protocol asks.
    const std::string_view name = line.substr(0, colon);
    if (!IsToken(name)) return Refused(400);
    const std::string_view value = TrimSpaces(line.substr(colon + 1));
    if (!IsFieldValue(value)) return Refused(400);
    const std::string lowerName = Lower(name);
    if (lowerName == "host") {
      ++hosts;
    } else if (lowerName == "content-length") {
      // The empty test also protects size() - 1 below from wrapping.
      if (value.empty() || !std::all_of(value.begin(), value.end(),
                                        [](char c) { return c >= '0' && c <= '9'; })) {
        return Refused(400);
      }
      // Drops leading zeros but keeps one digit: "007" becomes "7" and "000" becomes "0". Repeated
      // lengths then compare by value, and as text they cannot overflow.
      const std::string digits(value.substr(std::min(value.find_first_not_of('0'), value.size() - 1)));
      if (lengthSeen && digits != length) return Refused(400);
      lengthSeen = true;
      length = digits;
    } else if (lowerName == "transfer-encoding") {
      transferCoding = true;
    } else if (lowerName == "connection") {
      // Within one field, close wins over keep-alive.
      if (HasConnectionOption(value, "close")) {
        result.request.keepAlive = false;
      } else if (HasConnectionOption(value, "keep-alive")) {
        result.request.keepAlive = true;
      }
    }
  }
  if (transferCoding && lengthSeen) return Refused(400);  // a request that could be smuggled
  if (transferCoding) return Refused(411);
  // No body is accepted, so a complete request ends where its head ends.
  if (lengthSeen && length != "0") return Refused(413);
  // HTTP/1.1 needs exactly one Host field; 1.0 may leave it out but, by the next check, not repeat
  // it.
  if (result.request.minorVersion >= 1 && hosts != 1) return Refused(400);
  if (hosts > 1) return Refused(400);
  result.outcome = HttpParse::kComplete;
  // end counts from the start of bytes, so skipped empty lines are consumed as well.
  result.consumed = end + kHeadEnd.size();
  return result;
}

std::string_view HttpReasonPhrase(int status) {
  switch (status) {
    case 200: return "OK";
    case 400: return "Bad Request";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 408: return "Request Timeout";
    case 411: return "Length Required";
    case 413: return "Content Too Large";
    case 431: return "Request Header Fields Too Large";
    case 501: return "Not Implemented";
    case 503: return "Service Unavailable";
    case 505: return "HTTP Version Not Supported";
    // Any other status still gets a phrase.
    default: return "Error";
  }
}

}  // namespace qtx::serve
