// One client of the metrics endpoint: reads request heads within the limits, answers GET and
// HEAD of /metrics, refuses everything else with its status, and closes when a bound is hit.
#pragma once

#include <QObject>
#include <QTcpSocket>
#include <QTimer>
#include <functional>
#include <string>

#include "http_request.h"
#include "metrics_limits.h"

namespace qtx::serve {

class MetricsConnection final : public QObject {
  Q_OBJECT

 public:
  // Takes the socket over; page builds the exposition text for each GET.
  MetricsConnection(QTcpSocket* socket, const MetricsLimits& limits,
                    const std::function<std::string()>& page, QObject* parent);

 signals:
  // Emitted once, when the socket is closed; the connection deletes itself later.
  void Closed();

 private:
  void ReadRequests();
  void OnBytesWritten();
  void Answer(const HttpRequest& request);
  void Refuse(int status);
  void Send(int status, std::string_view contentType, const std::string& body, bool withBody,
            bool close, std::string_view extraHeader = {});
  void Close();

  QTcpSocket* socket_;
  MetricsLimits limits_;
  const std::function<std::string()>& page_;
  QTimer deadline_;
  std::string buffer_;
  std::size_t unanswered_ = 0;  // answers queued since the output last drained
  bool closing_ = false;
  bool closed_ = false;
};

}  // namespace qtx::serve
