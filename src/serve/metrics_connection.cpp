// Serving one metrics client, bounded in bytes, requests and time.
#include "metrics_connection.h"

#include <algorithm>

#include "metrics_exposition.h"

namespace qtx::serve {
namespace {

constexpr std::string_view kPlainText = "text/plain; charset=utf-8";
constexpr std::string_view kMetricsPath = "/metrics";
constexpr std::string_view kAllowHeader = "Allow: GET, HEAD\r\n";

// Methods of the protocol that this endpoint knows and does not allow (405); others are 501.
bool IsStandardMethod(const std::string& method) {
  for (std::string_view known : {"POST", "PUT", "DELETE", "PATCH", "OPTIONS", "CONNECT", "TRACE"}) {
    if (method == known) return true;
  }
  return false;
}

}  // namespace

MetricsConnection::MetricsConnection(QTcpSocket* socket, const MetricsLimits& limits,
                                     const std::function<std::string()>& page, QObject* parent)
    : QObject(parent), socket_(socket), limits_(limits), page_(page) {
  socket_->setParent(this);
  // Qt stops reading from the kernel once this much waits, so a flood stays in the kernel's
  // buffer and then the sender's.
  socket_->setReadBufferSize(static_cast<qint64>(kMaxRequestHeadBytes));
  deadline_.setSingleShot(true);
  deadline_.setInterval(limits_.requestTimeoutMs);
  connect(&deadline_, &QTimer::timeout, this, [this] {
    // A request under way gets its answer; a silent or unread connection is just closed.
    if (!buffer_.empty() && socket_->bytesToWrite() == 0 && !closing_) {
      Refuse(408);
    } else {
      Close();
    }
  });
  connect(socket_, &QTcpSocket::readyRead, this, &MetricsConnection::ReadRequests);
  connect(socket_, &QTcpSocket::bytesWritten, this, &MetricsConnection::OnBytesWritten);
  connect(socket_, &QTcpSocket::disconnected, this, &MetricsConnection::Close);
  connect(socket_, &QTcpSocket::errorOccurred, this, [this] { Close(); });
  deadline_.start();
  ReadRequests();
}

void MetricsConnection::ReadRequests() {
  while (!closing_ && !closed_) {
    // Answers the client has not taken yet hold further reading back.
    if (unanswered_ >= limits_.maxUnansweredRequests && socket_->bytesToWrite() > 0) return;
    const HttpParseResult parsed = ParseHttpRequestHead(buffer_);
    if (parsed.outcome == HttpParse::kRefused) {
      Refuse(parsed.status);
      return;
    }
    if (parsed.outcome == HttpParse::kComplete) {
      buffer_.erase(0, parsed.consumed);
      Answer(parsed.request);
      continue;
    }
    const qint64 room = static_cast<qint64>(kMaxRequestHeadBytes - std::min(buffer_.size(), kMaxRequestHeadBytes));
    const QByteArray more = socket_->read(room);
    if (more.isEmpty()) return;
    buffer_.append(more.constData(), static_cast<std::size_t>(more.size()));
  }
}

void MetricsConnection::OnBytesWritten() {
  if (socket_->bytesToWrite() > 0) return;
  unanswered_ = 0;
  if (closing_) {
    Close();
    return;
  }
  // Each request has the full time again once the previous answer was taken.
  deadline_.start();
  ReadRequests();
}

void MetricsConnection::Answer(const HttpRequest& request) {
  const bool close = !request.keepAlive;
  const bool get = request.method == "GET";
  if (get || request.method == "HEAD") {
    if (request.path == kMetricsPath) {
      Send(200, kExpositionContentType, page_(), get, close);
    } else {
      Send(404, kPlainText, "Not found: this server has /metrics only.\n", get, close);
    }
  } else if (IsStandardMethod(request.method)) {
    Send(405, kPlainText, "Method not allowed: GET or HEAD.\n", true, close, kAllowHeader);
  } else {
    Send(501, kPlainText, "Not implemented: GET or HEAD.\n", true, close, kAllowHeader);
  }
}

void MetricsConnection::Refuse(int status) {
  // The rest of what the client sent is never read: the connection ends after this answer.
  std::string body(HttpReasonPhrase(status));
  body += ".\n";
  Send(status, kPlainText, body, true, true);
}

void MetricsConnection::Send(int status, std::string_view contentType, const std::string& body,
                             bool withBody, bool close, std::string_view extraHeader) {
  std::string head = "HTTP/1.1 " + std::to_string(status) + " ";
  head += HttpReasonPhrase(status);
  head += "\r\nContent-Type: ";
  head += contentType;
  head += "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n";
  head += extraHeader;
  if (close) head += "Connection: close\r\n";
  head += "\r\n";
  if (withBody) head += body;
  socket_->write(head.data(), static_cast<qint64>(head.size()));
  ++unanswered_;
  if (close) {
    closing_ = true;
    buffer_.clear();
    if (socket_->bytesToWrite() == 0) Close();
  }
}

void MetricsConnection::Close() {
  if (closed_) return;
  closed_ = true;
  deadline_.stop();
  socket_->abort();
  emit Closed();
  deleteLater();
}

}  // namespace qtx::serve
