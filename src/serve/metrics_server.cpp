// Accepting metrics clients up to the cap: beyond it, and after the system refused a
// descriptor, accepting pauses instead of retrying at once, so the loop never spins.
#include "serve/metrics_server.h"

#include <sys/resource.h>

#include <QHostAddress>
#include <QTcpSocket>
#include <algorithm>

#include "serve/metrics_connection.h"

namespace qtx::serve {
namespace {

std::size_t SoftDescriptorLimit() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return 1u << 20;
  return static_cast<std::size_t>(limit.rlim_cur);
}

QHostAddress ListenHost(const std::string& host) {
  const QHostAddress address(QString::fromStdString(host));
  // Qt's "any" is both families; "::" alone would be IPv6 only.
  return address == QHostAddress(QHostAddress::AnyIPv6) ? QHostAddress(QHostAddress::Any) : address;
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
  // Accepted but not yet served connections hold descriptors too.
  server_.setMaxPendingConnections(8);
  retry_.setSingleShot(true);
  retry_.setInterval(limits_.acceptRetryMs);
  connect(&retry_, &QTimer::timeout, this, &MetricsServer::ResumeWhenBelowCap);
  connect(&server_, &QTcpServer::pendingConnectionAvailable, this, &MetricsServer::AcceptPending);
  // Qt pauses accepting itself on EMFILE and the like; it resumes here after a while.
  connect(&server_, &QTcpServer::acceptError, this, [this] { retry_.start(); });
}

MetricsServer::~MetricsServer() {
  server_.close();
  // The connections are children and go with this object; their signals must not reach it.
  for (MetricsConnection* connection : findChildren<MetricsConnection*>()) connection->disconnect(this);
}

uint16_t MetricsServer::Listen(const ListenAddress& address) {
  if (!server_.listen(ListenHost(address.host), address.port)) return 0;
  return server_.serverPort();
}

void MetricsServer::AcceptPending() {
  while (server_.hasPendingConnections()) {
    if (open_ >= cap_) {
      server_.pauseAccepting();
      return;
    }
    QTcpSocket* socket = server_.nextPendingConnection();
    if (socket == nullptr) return;
    ++open_;
    auto* connection = new MetricsConnection(socket, limits_, page_, this);
    connect(connection, &MetricsConnection::Closed, this, [this] {
      --open_;
      ResumeWhenBelowCap();
    });
  }
  if (open_ >= cap_) server_.pauseAccepting();
}

void MetricsServer::ResumeWhenBelowCap() {
  if (open_ < cap_ && server_.isListening()) {
    server_.resumeAccepting();
    AcceptPending();
  }
}

}  // namespace qtx::serve
