// The HTTP endpoint that serves /metrics to Prometheus, on the Qt event loop: a small HTTP/1.1
// responder for GET and HEAD whose every client is bounded (see MetricsLimits).
#pragma once

#include <QObject>
#include <QSocketNotifier>
#include <QTimer>
#include <functional>
#include <memory>
#include <string>

#include "listen_address.h"
#include "metrics_limits.h"

namespace qtx::serve {

class MetricsServer final : public QObject {
  Q_OBJECT

 public:
  // page builds the exposition text at each request.
  explicit MetricsServer(std::function<std::string()> page, MetricsLimits limits = {});
  ~MetricsServer() override;
  MetricsServer(const MetricsServer&) = delete;
  MetricsServer& operator=(const MetricsServer&) = delete;

  // Starts listening; returns the bound port (useful with port 0), 0 on failure. "::" listens
  // on IPv6 and IPv4 both, "0.0.0.0" on IPv4 only.
  uint16_t Listen(const ListenAddress& address);

  std::size_t OpenConnections() const { return open_; }

 private:
  void AcceptPending();
  void ResumeWhenBelowCap();

  std::function<std::string()> page_;
  MetricsLimits limits_;
  std::size_t cap_;
  std::size_t open_ = 0;
  int listener_ = -1;
  std::unique_ptr<QSocketNotifier> readable_;
  QTimer retry_;  // accepting again after the system ran out of descriptors
};

}  // namespace qtx::serve
