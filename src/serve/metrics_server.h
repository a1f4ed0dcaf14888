// The HTTP endpoint that serves /metrics to Prometheus, on the Qt event loop.
#pragma once

#include <QHttpServer>
#include <QObject>
#include <functional>
#include <memory>
#include <string>

#include "serve/listen_address.h"

namespace qtx::serve {

class MetricsServer {
 public:
  // page builds the exposition text at each request.
  explicit MetricsServer(std::function<std::string()> page);

  // Starts listening; returns the bound port (useful with port 0), 0 on failure.
  uint16_t Listen(const ListenAddress& address);

 private:
  std::function<std::string()> page_;
  std::unique_ptr<QHttpServer> server_;
};

}  // namespace qtx::serve
