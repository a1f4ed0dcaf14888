// The /metrics endpoint over real loopback connections, with well-behaved, broken and hostile
// clients.
#include "metrics_server.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTcpSocket>
#include <QTimer>
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>
#include <time.h>

#include <array>
#include <filesystem>
#include <memory>
#include <vector>

#include "metrics_exposition.h"

namespace qtx::serve {
namespace {

// Runs the event loop for a while, sleeping in it while nothing happens.
void Pump(int milliseconds) {
  QEventLoop loop;
  QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
  loop.exec();
}

// Whether the answers so far hold `answers` whole responses (by their Content-Length).
int WholeAnswers(const QByteArray& bytes, bool headRequests = false) {
  int answers = 0;
  qsizetype at = 0;
  for (;;) {
    const qsizetype end = bytes.indexOf("\r\n\r\n", at);
    if (end < 0) return answers;
    const QByteArray head = bytes.mid(at, end - at).toLower();
    const qsizetype lengthAt = head.indexOf("content-length:");
    const qsizetype lineEnd = head.indexOf("\r\n", lengthAt);
    const qsizetype length =
        headRequests ? 0 : head.mid(lengthAt + 15, lineEnd < 0 ? -1 : lineEnd - lengthAt - 15).trimmed().toLongLong();
    if (bytes.size() < end + 4 + length) return answers;
    ++answers;
    at = end + 4 + length;
  }
}

// A client connection: sends, then collects what comes back until told enough or closed.
class Client {
 public:
  explicit Client(uint16_t port, const QString& host = QStringLiteral("127.0.0.1")) {
    socket_.connectToHost(host, port);
    QElapsedTimer timer;
    timer.start();
    while (socket_.state() != QAbstractSocket::ConnectedState && timer.elapsed() < 3000) Pump(5);
  }
  bool Connected() const { return socket_.state() == QAbstractSocket::ConnectedState; }
  // Takes no more than this from the kernel: a client that does not read.
  void StopReading() { socket_.setReadBufferSize(4096); }
  void Send(const QByteArray& bytes) { socket_.write(bytes); }
  // Collects until done(answer) or the server closes or timeoutMs pass.
  QByteArray Collect(int timeoutMs, const std::function<bool(const QByteArray&)>& done) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < timeoutMs) {
      Pump(5);
      answer_ += socket_.readAll();
      if (done(answer_) || socket_.state() == QAbstractSocket::UnconnectedState) break;
    }
    answer_ += socket_.readAll();
    return answer_;
  }
  QByteArray CollectAnswers(int count, int timeoutMs = 3000) {
    return Collect(timeoutMs, [count](const QByteArray& a) { return WholeAnswers(a) >= count; });
  }
  bool ClosedByServer(int timeoutMs) {
    Collect(timeoutMs, [](const QByteArray&) { return false; });
    return socket_.state() == QAbstractSocket::UnconnectedState;
  }
  void Close() { socket_.abort(); }

 private:
  QTcpSocket socket_;
  QByteArray answer_;
};

const QByteArray kGet = "GET /metrics HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
const std::string kPage = "# HELP qtx_gpsdo_up x\n# TYPE qtx_gpsdo_up gauge\nqtx_gpsdo_up{serial=\"A\"} 1\n";

class MetricsServerTest : public ::testing::Test {
 protected:
  void StartServer(MetricsLimits limits = {}, std::string page = kPage, const std::string& host = "127.0.0.1") {
    page_ = std::move(page);
    server_ = std::make_unique<MetricsServer>([this] {
      ++builds_;
      return page_;
    }, limits);
    port_ = server_->Listen({host, 0});
    ASSERT_NE(port_, 0);
  }
  std::unique_ptr<MetricsServer> server_;
  std::string page_;
  uint16_t port_ = 0;
  int builds_ = 0;
};

TEST_F(MetricsServerTest, ServesThePageWithTheExpositionContentType) {
  StartServer();
  Client client(port_);
  client.Send("GET /metrics HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
  const QByteArray answer = client.CollectAnswers(1);
  EXPECT_TRUE(answer.startsWith("HTTP/1.1 200 OK\r\n")) << answer.toStdString();
  EXPECT_TRUE(answer.contains("\r\nContent-Type: text/plain; version=0.0.4; charset=utf-8\r\n"));
  EXPECT_TRUE(answer.endsWith(QByteArray::fromStdString("\r\n\r\n" + kPage))) << answer.toStdString();
  EXPECT_EQ(builds_, 1);
}

TEST_F(MetricsServerTest, HeadAnswersTheHeadersOfTheGetWithoutTheBody) {
  StartServer();
  Client client(port_);
  client.Send("HEAD /metrics HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
  const QByteArray answer =
      client.Collect(1000, [](const QByteArray& a) { return a.contains("\r\n\r\n"); });
  EXPECT_EQ(answer.toStdString(), "HTTP/1.1 200 OK\r\nContent-Type: text/plain; version=0.0.4; charset=utf-8\r\n"
                                  "Content-Length: " + std::to_string(kPage.size()) + "\r\n\r\n");
}

struct RefusalCase {
  const char* name;
  QByteArray request;
  const char* statusLine;
  bool closes;
  const char* extraHeader;  // or ""
};

class MetricsRefusalTest : public MetricsServerTest, public ::testing::WithParamInterface<RefusalCase> {};

// Each answer is a whole response with a plain-text body; a refusal of what cannot be read on
// closes the connection without reading further.
TEST_P(MetricsRefusalTest, AnswersWithTheStatusAndAPlainTextBody) {
  StartServer();
  Client client(port_);
  client.Send(GetParam().request);
  const QByteArray answer = client.CollectAnswers(1);
  EXPECT_TRUE(answer.startsWith(QByteArray(GetParam().statusLine) + "\r\nContent-Type: text/plain; charset=utf-8\r\n"))
      << answer.toStdString();
  EXPECT_EQ(WholeAnswers(answer), 1) << answer.toStdString();
  EXPECT_TRUE(answer.contains(GetParam().extraHeader));
  EXPECT_EQ(answer.contains("\r\nConnection: close\r\n"), GetParam().closes) << answer.toStdString();
  if (GetParam().closes) {
    EXPECT_TRUE(client.ClosedByServer(1000));
  }
  EXPECT_EQ(builds_, 0);
}

const QByteArray kHost = "Host: 127.0.0.1\r\n";

INSTANTIATE_TEST_SUITE_P(
    Cases, MetricsRefusalTest,
    ::testing::Values(
        RefusalCase{"other_path", "GET /secret HTTP/1.1\r\n" + kHost + "\r\n", "HTTP/1.1 404 Not Found", false, ""},
        RefusalCase{"other_path_and_close", "GET /secret HTTP/1.1\r\n" + kHost + "Connection: close\r\n\r\n",
                    "HTTP/1.1 404 Not Found", true, ""},
        RefusalCase{"post", "POST /metrics HTTP/1.1\r\n" + kHost + "Content-Length: 0\r\n\r\n",
                    "HTTP/1.1 405 Method Not Allowed", false, "\r\nAllow: GET, HEAD\r\n"},
        RefusalCase{"unknown_method", "BREW /metrics HTTP/1.1\r\n" + kHost + "\r\n", "HTTP/1.1 501 Not Implemented",
                    false, "\r\nAllow: GET, HEAD\r\n"},
        // Ten gigabytes announced, none sent: refused at once, nothing waited for.
        RefusalCase{"announced_body", "POST /metrics HTTP/1.1\r\n" + kHost + "Content-Length: 10000000000\r\n\r\n",
                    "HTTP/1.1 413 Content Too Large", true, ""},
        RefusalCase{"chunked_body", "POST /metrics HTTP/1.1\r\n" + kHost + "Transfer-Encoding: chunked\r\n\r\n5\r\nhello",
                    "HTTP/1.1 411 Length Required", true, ""},
        RefusalCase{"header_too_large", "GET /metrics HTTP/1.1\r\n" + kHost + "X-A: " + QByteArray(100000, 'a'),
                    "HTTP/1.1 431 Request Header Fields Too Large", true, ""},
        RefusalCase{"no_host", "GET /metrics HTTP/1.1\r\n\r\n", "HTTP/1.1 400 Bad Request", true, ""},
        RefusalCase{"garbage", QByteArray("\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03\r\n\r\n", 15),
                    "HTTP/1.1 400 Bad Request", true, ""},
        RefusalCase{"http2", "GET /metrics HTTP/2.0\r\n" + kHost + "\r\n", "HTTP/1.1 505 HTTP Version Not Supported", true, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MetricsServerTest, ConnectionCloseIsHonoured) {
  StartServer();
  Client client(port_);
  client.Send("GET /metrics HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n" + kGet);
  EXPECT_TRUE(client.ClosedByServer(2000));
  EXPECT_EQ(builds_, 1) << "nothing after the request that asked to close is answered";
}

TEST_F(MetricsServerTest, KeptAliveAndPipelinedRequestsAreAnsweredInOrder) {
  StartServer();
  Client client(port_);
  client.Send(kGet);
  EXPECT_EQ(WholeAnswers(client.CollectAnswers(1)), 1);
  client.Send(kGet + "GET /x HTTP/1.1\r\nHost: a\r\n\r\n" + kGet);
  const QByteArray answers = client.CollectAnswers(4);
  EXPECT_EQ(WholeAnswers(answers), 4);
  EXPECT_EQ(answers.count("HTTP/1.1 200 OK"), 3);
  EXPECT_EQ(builds_, 3);
}

// A client that pipelines without ever reading gets no more answers built than the limit and
// what the kernel buffers take: the rest of its requests stay unread.
TEST_F(MetricsServerTest, UnreadPipelinedRequestsAreCapped) {
  MetricsLimits limits;
  limits.maxUnansweredRequests = 4;
  StartServer(limits, std::string(1 << 20, '#'));
  Client client(port_);
  client.StopReading();
  QByteArray flood;
  for (int i = 0; i < 2000; ++i) flood += kGet;
  client.Send(flood);
  Pump(1500);
  EXPECT_GE(builds_, 4);
  EXPECT_LT(builds_, 60) << "answers built for a client that reads none";
}

TEST_F(MetricsServerTest, ASlowRequestTimesOutWith408AndTheConnectionCloses) {
  MetricsLimits limits;
  limits.requestTimeoutMs = 300;
  StartServer(limits);
  Client client(port_);
  client.Send("GET /metrics HTTP/1.1\r\nHo");
  QElapsedTimer timer;
  timer.start();
  const QByteArray answer = client.Collect(3000, [](const QByteArray&) { return false; });
  EXPECT_TRUE(answer.startsWith("HTTP/1.1 408 Request Timeout")) << answer.toStdString();
  EXPECT_LT(timer.elapsed(), 2000);
}

TEST_F(MetricsServerTest, AnIdleConnectionIsClosed) {
  MetricsLimits limits;
  limits.requestTimeoutMs = 300;
  StartServer(limits);
  Client idle(port_);
  EXPECT_TRUE(idle.ClosedByServer(2000));
  Client keptAlive(port_);
  keptAlive.Send(kGet);
  EXPECT_EQ(WholeAnswers(keptAlive.CollectAnswers(1)), 1);
  EXPECT_TRUE(keptAlive.ClosedByServer(2000));
}

TEST_F(MetricsServerTest, ConnectionsBeyondTheCapWaitUntilOneCloses) {
  MetricsLimits limits;
  limits.maxConnections = 2;
  limits.reservedDescriptors = 0;
  StartServer(limits);
  Client first(port_);
  Client second(port_);
  Pump(100);
  Client third(port_);  // the kernel completes the connection; the server does not take it yet
  third.Send(kGet);
  EXPECT_EQ(WholeAnswers(third.Collect(500, [](const QByteArray&) { return false; })), 0);
  EXPECT_EQ(server_->OpenConnections(), 2u);
  first.Close();
  EXPECT_EQ(WholeAnswers(third.CollectAnswers(1)), 1);
}

struct CapCase {
  std::size_t descriptorLimit;
  std::size_t cap;
};

TEST(ConnectionCapTest, LeavesTheReserveForTheDevices) {
  const MetricsLimits limits;  // 64 connections, 128 descriptors reserved
  for (const CapCase& c : {CapCase{1024, 64}, CapCase{4096, 64}, CapCase{150, 22}, CapCase{100, 1}, CapCase{0, 1}}) {
    EXPECT_EQ(ConnectionCapFor(limits, c.descriptorLimit), c.cap) << c.descriptorLimit;
  }
}

double ProcessCpuSeconds() {
  timespec t{};
  ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// Out of descriptors (EMFILE), the server neither spins on accept nor stops for good: it
// tries again a moment later and serves the waiting clients once descriptors are free.
// A client socket of the plain system calls: it connects and sends without the event loop, so
// the server has not accepted it yet.
class RawClient {
 public:
  RawClient(uint16_t port, const QByteArray& request) : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                 ::send(fd_, request.constData(), static_cast<std::size_t>(request.size()), 0) == request.size();
  }
  ~RawClient() { ::close(fd_); }
  bool Connected() const { return connected_; }
  // What has arrived, without waiting.
  QByteArray Received() {
    std::array<char, 65536> buffer{};
    for (;;) {
      const ssize_t n = ::recv(fd_, buffer.data(), buffer.size(), MSG_DONTWAIT);
      if (n <= 0) break;
      received_.append(buffer.data(), n);
    }
    return received_;
  }

 private:
  int fd_;
  bool connected_ = false;
  QByteArray received_;
};

// Out of descriptors (EMFILE), the server neither spins on accept nor stops for good: it
// tries again a moment later and serves the waiting clients once descriptors are free.
TEST_F(MetricsServerTest, OutOfDescriptorsItPausesAndAcceptsAgainLater) {
  MetricsLimits limits;
  limits.reservedDescriptors = 0;
  limits.acceptRetryMs = 100;
  StartServer(limits);
  // One client served first: the sanitizers' runtime checks need descriptors of their own the
  // first time they meet a type, which the tight limit below would refuse them.
  {
    Client warmUp(port_);
    warmUp.Send(kGet);
    ASSERT_EQ(WholeAnswers(warmUp.CollectAnswers(1)), 1);
  }
  Pump(200);
  std::vector<std::unique_ptr<RawClient>> clients;
  for (int i = 0; i < 4; ++i) {
    clients.push_back(std::make_unique<RawClient>(port_, kGet));
    ASSERT_TRUE(clients.back()->Connected());
  }
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
  const auto open = static_cast<rlim_t>(std::distance(std::filesystem::directory_iterator("/proc/self/fd"),
                                                      std::filesystem::directory_iterator{}));
  rlimit tight = saved;
  tight.rlim_cur = open - 1;  // the listing's own descriptor is closed again: not one more
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &tight), 0);
  const double cpuBefore = ProcessCpuSeconds();
  Pump(1000);
  const double cpuSpent = ProcessCpuSeconds() - cpuBefore;
  const std::size_t acceptedWhileTight = server_->OpenConnections();
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &saved), 0);
  EXPECT_LT(acceptedWhileTight, clients.size()) << "the system never refused a descriptor";
  EXPECT_LT(cpuSpent, 0.3) << "accept spun while out of descriptors";
  Pump(500);
  for (auto& client : clients) EXPECT_EQ(WholeAnswers(client->Received()), 1);
}

TEST_F(MetricsServerTest, TheIpv6AnyAddressListensOnBothFamilies) {
  MetricsServer probe([] { return std::string(); });
  if (probe.Listen({"::", 0}) == 0) GTEST_SKIP() << "SKIPPED: this machine has no IPv6";
  StartServer({}, kPage, "::");
  Client v4(port_, QStringLiteral("127.0.0.1"));
  v4.Send(kGet);
  EXPECT_EQ(WholeAnswers(v4.CollectAnswers(1)), 1);
  Client v6(port_, QStringLiteral("::1"));
  if (!v6.Connected()) GTEST_SKIP() << "SKIPPED: this machine has no IPv6 loopback";
  v6.Send(kGet);
  EXPECT_EQ(WholeAnswers(v6.CollectAnswers(1)), 1);
}

TEST(MetricsServerPortTest, APortInUseFailsToListen) {
  MetricsServer first([] { return std::string(); });
  const uint16_t port = first.Listen({"127.0.0.1", 0});
  ASSERT_NE(port, 0);
  MetricsServer second([] { return std::string(); });
  EXPECT_EQ(second.Listen({"127.0.0.1", port}), 0);
}

}  // namespace
}  // namespace qtx::serve
