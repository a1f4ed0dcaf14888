// Listening and accepting metrics clients up to the cap. The accepting is done here, not by
// QTcpServer: out of descriptors (EMFILE) accept fails at once for as long as the client
// waits, so accepting must pause rather than retry, and beyond the cap clients wait in the
// kernel's queue.
#include "metrics_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QTcpSocket>
#include <algorithm>
#include <cerrno>

#include "metrics_connection.h"

namespace qtx::serve {
namespace {

constexpr int kListenBacklog = 64;

std::size_t SoftDescriptorLimit() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return 1u << 20;
  return static_cast<std::size_t>(limit.rlim_cur);
}

// A listening, non-blocking socket on host:port; -1 on failure. "::" takes IPv4 too.
int OpenListener(const ListenAddress& address) {
  sockaddr_storage storage{};
  socklen_t length = 0;
  int family = AF_INET;
  auto* v4 = reinterpret_cast<sockaddr_in*>(&storage);
  auto* v6 = reinterpret_cast<sockaddr_in6*>(&storage);
  if (::inet_pton(AF_INET, address.host.c_str(), &v4->sin_addr) == 1) {
    v4->sin_family = AF_INET;
    v4->sin_port = htons(address.port);
    length = sizeof(sockaddr_in);
  } else if (::inet_pton(AF_INET6, address.host.c_str(), &v6->sin6_addr) == 1) {
    family = AF_INET6;
    v6->sin6_family = AF_INET6;
    v6->sin6_port = htons(address.port);
    length = sizeof(sockaddr_in6);
  } else {
    return -1;
  }
  const int fd = ::socket(family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  const int on = 1;
  const int v6Only = address.host == "::" ? 0 : 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  if ((family == AF_INET6 && ::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &v6Only, sizeof v6Only) != 0) ||
      ::bind(fd, reinterpret_cast<sockaddr*>(&storage), length) != 0 || ::listen(fd, kListenBacklog) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

uint16_t BoundPort(int fd) {
  sockaddr_storage storage{};
  socklen_t length = sizeof storage;
  if (::getsockname(fd, reinterpret_cast<sockaddr*>(&storage), &length) != 0) return 0;
  if (storage.ss_family == AF_INET6) return ntohs(reinterpret_cast<sockaddr_in6*>(&storage)->sin6_port);
  return ntohs(reinterpret_cast<sockaddr_in*>(&storage)->sin_port);
}

}  // namespace

std::size_t ConnectionCapFor(const MetricsLimits& limits, std::size_t descriptorLimit) {
  const std::size_t room = descriptorLimit > limits.reservedDescriptors
                               ? descriptorLimit - limits.reservedDescriptors
                               : 0;
  return std::max<std::size_t>(1, std::min(limits.maxConnections, room));
}

MetricsServer::MetricsServer(std::function<std::string()> page, MetricsLimits limits)
    : page_(std::move(page)), limits_(limits), cap_(ConnectionCapFor(limits_, SoftDescriptorLimit())) {
  retry_.setSingleShot(true);
  retry_.setInterval(limits_.acceptRetryMs);
  connect(&retry_, &QTimer::timeout, this, &MetricsServer::ResumeWhenBelowCap);
}

MetricsServer::~MetricsServer() {
  readable_.reset();
  if (listener_ >= 0) ::close(listener_);
  // The connections are children and go with this object; their signals must not reach it.
  for (MetricsConnection* connection : findChildren<MetricsConnection*>()) connection->disconnect(this);
}

uint16_t MetricsServer::Listen(const ListenAddress& address) {
  if (listener_ >= 0) return 0;
  listener_ = OpenListener(address);
  if (listener_ < 0) return 0;
  readable_ = std::make_unique<QSocketNotifier>(listener_, QSocketNotifier::Read);
  connect(readable_.get(), &QSocketNotifier::activated, this, &MetricsServer::AcceptPending);
  return BoundPort(listener_);
}

void MetricsServer::AcceptPending() {
  while (open_ < cap_) {
    const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) {
      if (errno == EINTR || errno == ECONNABORTED) continue;
      if (errno == EAGAIN || errno == EWOULDBLOCK) return;
      // Out of descriptors or memory: the client stays queued, accepting waits a moment.
      readable_->setEnabled(false);
      retry_.start();
      return;
    }
    auto* socket = new QTcpSocket;
    if (!socket->setSocketDescriptor(fd)) {
      delete socket;
      ::close(fd);
      continue;
    }
    ++open_;
    auto* connection = new MetricsConnection(socket, limits_, page_, this);
    connect(connection, &MetricsConnection::Closed, this, [this] {
      --open_;
      ResumeWhenBelowCap();
    });
  }
  // At the cap: the rest wait in the kernel's queue until a connection closes.
  readable_->setEnabled(false);
}

void MetricsServer::ResumeWhenBelowCap() {
  if (open_ >= cap_ || !readable_ || retry_.isActive()) return;
  readable_->setEnabled(true);
  AcceptPending();
}

}  // namespace qtx::serve
