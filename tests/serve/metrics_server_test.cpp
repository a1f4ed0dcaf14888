// The /metrics endpoint over a real loopback connection.
#include "serve/metrics_server.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTcpSocket>
#include <gtest/gtest.h>

namespace qtx::serve {
namespace {

// One HTTP/1.1 request on a fresh connection; the whole answer, or what came within 5 s.
QByteArray Fetch(uint16_t port, const QByteArray& request) {
  QTcpSocket socket;
  socket.connectToHost(QStringLiteral("127.0.0.1"), port);
  QByteArray answer;
  QElapsedTimer timer;
  timer.start();
  bool sent = false;
  while (timer.elapsed() < 5000) {
    // The server under test lives on this same thread, so its side of the connection moves on only
    // while events are processed. A blocking wait on the socket could starve it.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    if (!sent && socket.state() == QAbstractSocket::ConnectedState) {
      // The loop passes here many times while connected; sent keeps the request from going out
      // again.
      socket.write(request);
      sent = true;
    }
    answer += socket.readAll();
    if (answer.contains("\r\n\r\n")) {
      const qsizetype bodyAt = answer.indexOf("\r\n\r\n") + 4;
      // Header names may come in any case, so the search runs on a lower-case copy. Its length is
      // the same, and the position is valid in answer too.
      const qsizetype lengthAt = answer.toLower().indexOf("content-length:");
      if (lengthAt >= 0) {
        const qsizetype end = answer.indexOf("\r\n", lengthAt);
        // 15 is the length of "content-length:", so "Content-Length: 42" leaves "42" after
        // trimming.
        const int length = answer.mid(lengthAt + 15, end - lengthAt - 15).trimmed().toInt();
        // Without a Content-Length the loop runs to its time limit and returns what has come in.
        if (answer.size() - bodyAt >= length) break;
      }
    }
  }
  return answer;
}

TEST(MetricsServerTest, ServesThePageWithTheExpositionContentType) {
  int builds = 0;
  MetricsServer server([&builds] {
    ++builds;
    return std::string("# HELP qtx_gpsdo_up x\n# TYPE qtx_gpsdo_up gauge\nqtx_gpsdo_up{serial=\"A\"} 1\n");
  });
  // Port 0 lets the system choose a free port, and Listen returns the chosen one; a return of 0
  // means failure.
  const uint16_t port = server.Listen({"127.0.0.1", 0});
  ASSERT_NE(port, 0);
  const QByteArray answer =
      Fetch(port, "GET /metrics HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
  EXPECT_TRUE(answer.startsWith("HTTP/1.1 200")) << answer.toStdString();
  EXPECT_TRUE(answer.toLower().contains("content-type: text/plain; version=0.0.4; charset=utf-8"))
      << answer.toStdString();
  EXPECT_TRUE(answer.endsWith("qtx_gpsdo_up{serial=\"A\"} 1\n")) << answer.toStdString();
  // The page is built when it is requested: once for this request, and not in advance by Listen.
  EXPECT_EQ(builds, 1);
}

TEST(MetricsServerTest, OtherPathsAreNotFound) {
  MetricsServer server([] { return std::string("x 1\n"); });
  const uint16_t port = server.Listen({"127.0.0.1", 0});
  ASSERT_NE(port, 0);
  const QByteArray answer =
      Fetch(port, "GET /secret HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
  EXPECT_TRUE(answer.startsWith("HTTP/1.1 404")) << answer.toStdString();
}

TEST(MetricsServerTest, APortInUseFailsToListen) {
  MetricsServer first([] { return std::string(); });
  const uint16_t port = first.Listen({"127.0.0.1", 0});
  ASSERT_NE(port, 0);
  // first is still in scope and holds the port while second tries to take it.
  MetricsServer second([] { return std::string(); });
  EXPECT_EQ(second.Listen({"127.0.0.1", port}), 0);
}

}  // namespace
}  // namespace qtx::serve
