// Routes GET /metrics to the page; every other path gets the server's 404.
#include "serve/metrics_server.h"

#include <QHostAddress>
#include <QHttpServerRequest>
#include <QHttpServerResponse>

#include "serve/metrics_exposition.h"

namespace qtx::serve {

// Answers each GET of /metrics by calling page_ anew and sending the text with the exposition
// content type. The route is set here, before Listen binds a port. Its handler captures this, so
// the object must stay at one address.
MetricsServer::MetricsServer(std::function<std::string()> page)
    : page_(std::move(page)), server_(std::make_unique<QHttpServer>()) {
  server_->route("/metrics", QHttpServerRequest::Method::Get, [this](const QHttpServerRequest&) {
    const std::string text = page_();
    return QHttpServerResponse(QByteArray(kExpositionContentType),
                               QByteArray(text.data(), static_cast<qsizetype>(text.size())));
  });
}

uint16_t MetricsServer::Listen(const ListenAddress& address) {
  return server_->listen(QHostAddress(QString::fromStdString(address.host)), address.port);
}

}  // namespace qtx::serve
