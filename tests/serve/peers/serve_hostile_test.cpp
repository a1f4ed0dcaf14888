// The real qtx-gpsdoctl serve under hostile metrics clients on loopback, with its memory
// (VmRSS) and descriptors (/proc/PID/fd) measured before and after, and its pseudo-terminal
// links across a kill, a second instance and journald's stream.
#include <QTemporaryDir>
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <ctime>
#include <optional>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "peer_process.h"

namespace qtx::peers {
namespace {

using namespace std::chrono_literals;

const QString kGpsdoctl = QStringLiteral(QTX_GPSDOCTL_PATH);
const QStringList kServeEnvironment{QStringLiteral("LSAN_OPTIONS=suppressions=" QTX_LSAN_SUPPRESSIONS)};

// Under AddressSanitizer freed memory waits in a quarantine of up to 256 MB before it is used
// again, so the resident size would grow with whatever was freed: this test turns it off, so that
// what it measures is what the service holds (the option means nothing to a plain build).
QStringList MeasuredServeEnvironment() {
  QString asan = qEnvironmentVariable("ASAN_OPTIONS");
  if (!asan.isEmpty()) asan += QLatin1Char(':');
  return QStringList(kServeEnvironment) << QStringLiteral("ASAN_OPTIONS=") + asan +
                                               QStringLiteral("quarantine_size_mb=0:thread_local_quarantine_size_kb=0");
}

std::size_t ResidentKiB(qint64 pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmRSS:", 0) == 0) return std::stoul(line.substr(6));
  }
  return 0;
}

std::size_t OpenDescriptors(qint64 pid) {
  std::error_code ec;
  std::size_t count = 0;
  for (auto it = std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec);
       !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
    ++count;
  }
  return count;
}

// Processor seconds the process has used (user and system), from /proc/PID/stat.
double CpuSeconds(qint64 pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  std::istringstream fields(text.substr(text.rfind(')') + 2));
  std::string field;
  unsigned long long utime = 0, stime = 0;
  for (int i = 3; i <= 15 && fields >> field; ++i) {
    if (i == 14) utime = std::stoull(field);
    if (i == 15) stime = std::stoull(field);
  }
  return static_cast<double>(utime + stime) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

// A hostile client on plain non-blocking sockets: sends as much as the kernel takes now.
class RawConnection {
 public:
  explicit RawConnection(uint16_t port) : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
  }
  ~RawConnection() { ::close(fd_); }
  RawConnection(const RawConnection&) = delete;
  RawConnection& operator=(const RawConnection&) = delete;
  bool WaitWritable(int ms) {
    pollfd p{fd_, POLLOUT, 0};
    return ::poll(&p, 1, ms) == 1 && (p.revents & POLLOUT) != 0;
  }
  // Sends up to bytes.size(); how much went.
  std::size_t SendSome(const std::string& bytes) {
    const ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    return n > 0 ? static_cast<std::size_t>(n) : 0;
  }
  // What came back within ms, until the server closes.
  std::string Receive(int ms) {
    std::string got;
    const auto deadline = In(std::chrono::milliseconds(ms));
    std::array<char, 65536> buffer{};
    while (Clock::now() < deadline) {
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, 50) != 1) continue;
      const ssize_t n = ::recv(fd_, buffer.data(), buffer.size(), 0);
      if (n <= 0) break;
      got.append(buffer.data(), static_cast<std::size_t>(n));
    }
    return got;
  }

 private:
  int fd_;
};

// Receiver bytes that reach a reader of the link within ms.
std::size_t BridgedBytes(const std::string& link, int ms) {
  const int fd = ::open(link.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return 0;
  std::size_t total = 0;
  std::array<char, 4096> buffer{};
  const auto deadline = In(std::chrono::milliseconds(ms));
  while (Clock::now() < deadline) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 50) != 1) continue;
    const ssize_t n = ::read(fd, buffer.data(), buffer.size());
    if (n > 0) total += static_cast<std::size_t>(n);
  }
  ::close(fd);
  return total;
}

TEST(ServeHostileClients, BoundedInMemoryDescriptorsAndTimeAndTheBridgeGoesOn) {
  QTemporaryDir dir;
  PeerProcess serve;
  ASSERT_TRUE(serve.Start(kGpsdoctl,
                          {QStringLiteral("serve"), QStringLiteral("--simulate"), QStringLiteral("--pty"), dir.path(),
                           QStringLiteral("--metrics"), QStringLiteral("127.0.0.1:0")},
                          MeasuredServeEnvironment()))
      << serve.Error().toStdString();
  const uint16_t port = MetricsPort(serve);
  ASSERT_NE(port, 0) << serve.AllStderr().toStdString();
  const std::string link = dir.filePath(QStringLiteral("QTX8A10473")).toStdString();
  ASSERT_TRUE(WaitFor([&] { return HttpGet(port, "/metrics").has_value(); }, In(5s)));
  const qint64 pid = serve.Pid();
  const std::size_t rssBefore = ResidentKiB(pid);
  const std::size_t fdsBefore = OpenDescriptors(pid);
  // A request that never ends: the service answers 408 after its 5 s and closes.
  RawConnection slow(port);
  ASSERT_TRUE(slow.WaitWritable(1000));
  slow.SendSome("GET /metrics HTTP/1.1\r\nHost: a\r\n");
  const auto slowSince = Clock::now();

  // Four announce 10 GB bodies and start sending them; one sends a header that never ends.
  // Each is refused at once and cut off, nothing of it kept.
  struct Flood {
    const char* head;
    int megabytes;
    const char* statusLine;
  };
  const std::string megabyte(1 << 20, 'x');
  const Flood post{"POST /metrics HTTP/1.1\r\nHost: a\r\nContent-Length: 10000000000\r\n\r\n", 8,
                   "HTTP/1.1 413 Content Too Large\r\n"};
  for (const Flood& flood : {post, post, post, post,
                             Flood{"GET /metrics HTTP/1.1\r\nX-Big: ", 4, "HTTP/1.1 431 Request Header Fields Too Large\r\n"}}) {
    RawConnection c(port);
    ASSERT_TRUE(c.WaitWritable(1000));
    c.SendSome(flood.head);
    for (int k = 0; k < flood.megabytes; ++k) c.SendSome(megabyte);
    const std::string answer = c.Receive(2000);
    EXPECT_EQ(answer.rfind(flood.statusLine, 0), 0u) << answer.substr(0, 200);
  }
  // 3.3 MB of pipelined requests whose answers are never read.
  auto pipeliner = std::make_unique<RawConnection>(port);
  ASSERT_TRUE(pipeliner->WaitWritable(1000));
  std::string flood;
  while (flood.size() < 3'300'000) flood += "GET /metrics HTTP/1.1\r\nHost: a\r\n\r\n";
  std::size_t sent = 0;
  for (int k = 0; k < 50 && sent < flood.size(); ++k) {
    sent += pipeliner->SendSome(flood.substr(sent));
    pipeliner->WaitWritable(20);
  }
  // 300 connections that send half a request and stay.
  std::vector<std::unique_ptr<RawConnection>> halfSent;
  for (int i = 0; i < 300; ++i) {
    halfSent.push_back(std::make_unique<RawConnection>(port));
    if (halfSent.back()->WaitWritable(20)) halfSent.back()->SendSome("GET /metrics HTTP/1.1\r\nHo");
  }
  std::this_thread::sleep_for(500ms);
  const double cpuBefore = CpuSeconds(pid);
  // The receivers' bytes still reach the terminal while every limit is reached.
  EXPECT_GT(BridgedBytes(link, 1500), 500u) << "the bridge stopped";
  const double cpuSpent = CpuSeconds(pid) - cpuBefore;
  const std::size_t fdsDuring = OpenDescriptors(pid);
  const std::size_t rssDuring = ResidentKiB(pid);
  EXPECT_LT(cpuSpent, 0.5) << "the service spins";
  EXPECT_LE(fdsDuring, fdsBefore + 64 + 4) << "connections beyond the cap";
  // A device unplugged and plugged in again meanwhile is attached again.
  ASSERT_EQ(::kill(static_cast<pid_t>(pid), SIGUSR1), 0);
  EXPECT_TRUE(serve.LineMatching([](const QByteArray& l) { return l.endsWith("QTX8A10473: gone; waiting for it to come back"); },
                                 In(5s), true));
  ASSERT_EQ(::kill(static_cast<pid_t>(pid), SIGUSR2), 0);
  EXPECT_TRUE(serve.LineMatching([](const QByteArray& l) { return l.endsWith("QTX8A10473: attached"); }, In(5s), true))
      << "not attached again while the endpoint was at its limits";

  const std::string timedOut = slow.Receive(8000);
  EXPECT_EQ(timedOut.rfind("HTTP/1.1 408 Request Timeout\r\n", 0), 0u) << timedOut;
  EXPECT_GE(Clock::now() - slowSince, 4500ms);

  // The hostile clients leave; the endpoint serves again and holds nothing of them.
  halfSent.clear();
  pipeliner.reset();
  std::optional<QByteArray> page;
  EXPECT_TRUE(WaitFor([&] { return (page = HttpGet(port, "/metrics")).has_value(); }, In(15s)));
  ASSERT_TRUE(WaitFor([&] { return OpenDescriptors(pid) <= fdsBefore; }, In(10s)))
      << OpenDescriptors(pid) << " descriptors, " << fdsBefore << " before";
  const std::size_t rssAfter = ResidentKiB(pid);
  std::cout << "serve under hostile clients: VmRSS " << rssBefore << " kB before, " << rssDuring << " kB during, "
            << rssAfter << " kB after; descriptors " << fdsBefore << " before, " << fdsDuring << " during, "
            << OpenDescriptors(pid) << " after; " << sent << " pipelined bytes taken; " << cpuSpent
            << " s processor in 1.5 s at the limits\n";
  EXPECT_LT(rssDuring, rssBefore + 32 * 1024) << "grew with what the clients sent";
  EXPECT_LT(rssAfter, rssBefore + 32 * 1024);
  EXPECT_TRUE(serve.Running());
}

// The UTC time of the first NAV-PVT in bytes (a UBX stream), as Unix seconds.
std::optional<double> FirstNavPvtUnixSeconds(const std::string& bytes) {
  for (std::size_t at = bytes.find("\xB5\x62\x01\x07"); at != std::string::npos && at + 6 + 92 <= bytes.size();
       at = bytes.find("\xB5\x62\x01\x07", at + 1)) {
    const auto u8 = [&](std::size_t i) { return static_cast<uint8_t>(bytes[at + 6 + i]); };
    if (u8(-2) != 92 || u8(-1) != 0) continue;  // the payload length
    std::tm utc{};
    utc.tm_year = (u8(4) | (u8(5) << 8)) - 1900;
    utc.tm_mon = u8(6) - 1;
    utc.tm_mday = u8(7);
    utc.tm_hour = u8(8);
    utc.tm_min = u8(9);
    utc.tm_sec = u8(10);
    return static_cast<double>(::timegm(&utc));
  }
  return std::nullopt;
}

// A reader that stalls for longer than the terminal keeps bytes, then resumes, reads current
// data first, not what waited for it.
TEST(ServeStalledReader, ResumesWithCurrentData) {
  QTemporaryDir dir;
  const QString link = dir.filePath(QStringLiteral("gps0"));
  PeerProcess serve;
  ASSERT_TRUE(serve.Start(kGpsdoctl, {QStringLiteral("serve"), QStringLiteral("--simulate"), QStringLiteral("--serial=QTX8A10473"),
                                      QStringLiteral("--pty"), link},
                          kServeEnvironment))
      << serve.Error().toStdString();
  ASSERT_TRUE(serve.LineMatching([](const QByteArray& l) { return l.endsWith("QTX8A10473: attached"); }, In(5s), true));
  const int fd = ::open(link.toStdString().c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
  ASSERT_GE(fd, 0);
  std::this_thread::sleep_for(7s);  // the reader stalls
  std::string resumed;
  std::array<char, 4096> buffer{};
  const auto deadline = In(1500ms);
  while (Clock::now() < deadline) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 50) != 1) continue;
    const ssize_t n = ::read(fd, buffer.data(), buffer.size());
    if (n > 0) resumed.append(buffer.data(), static_cast<std::size_t>(n));
  }
  ::close(fd);
  const double now = static_cast<double>(std::time(nullptr));
  const std::optional<double> first = FirstNavPvtUnixSeconds(resumed);
  ASSERT_TRUE(first.has_value()) << resumed.size() << " bytes, no NAV-PVT";
  EXPECT_GT(*first, now - 5.5) << "the first solution read is " << now - *first << " s old";
}

// The service's children (its link keeper), from /proc.
std::vector<pid_t> Children(qint64 pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children");
  std::vector<pid_t> children;
  for (pid_t child = 0; in >> child;) children.push_back(child);
  return children;
}

TEST(ServeLinks, AKilledServiceLeavesNoLinkToItsFormerTerminals) {
  QTemporaryDir dir;
  const std::string links = dir.filePath(QStringLiteral("links")).toStdString();
  PeerProcess serve;
  ASSERT_TRUE(serve.Start(kGpsdoctl, {QStringLiteral("serve"), QStringLiteral("--simulate"), QStringLiteral("--pty"),
                                      QString::fromStdString(links)},
                          kServeEnvironment))
      << serve.Error().toStdString();
  ASSERT_TRUE(WaitFor([&] { return std::filesystem::is_symlink(links + "/QTX8A10473") &&
                                   std::filesystem::is_symlink(links + "/QTX10B20981"); },
                      In(5s)));
  ASSERT_EQ(::kill(static_cast<pid_t>(serve.Pid()), SIGKILL), 0);
  EXPECT_TRUE(WaitFor([&] { return !std::filesystem::exists(std::filesystem::symlink_status(links + "/QTX8A10473")) &&
                                   !std::filesystem::exists(std::filesystem::symlink_status(links + "/QTX10B20981")); },
                      In(3s)))
      << "a link outlived the service";
}

// Killed together with its keeper (as the whole unit is, by the OOM killer), the service left
// its links; the next start removes those of devices it does not serve and links its own
// terminals for those it does.
TEST(ServeLinks, AfterAKillTheNextStartRemovesTheStaleLinksAndLinksItsOwnTerminals) {
  QTemporaryDir dir;
  const std::string links = dir.filePath(QStringLiteral("links")).toStdString();
  std::filesystem::create_directories(links);
  const QStringList arguments{QStringLiteral("serve"), QStringLiteral("--simulate"), QStringLiteral("--pty"),
                              QString::fromStdString(links)};
  std::string killedTerminal;
  {
    PeerProcess first;
    ASSERT_TRUE(first.Start(kGpsdoctl, arguments, kServeEnvironment)) << first.Error().toStdString();
    ASSERT_TRUE(WaitFor([&] { return std::filesystem::is_symlink(links + "/QTX8A10473"); }, In(5s)));
    killedTerminal = std::filesystem::read_symlink(links + "/QTX8A10473").string();
    const std::vector<pid_t> keepers = Children(first.Pid());
    ASSERT_EQ(keepers.size(), 1u);
    ASSERT_EQ(::kill(keepers.front(), SIGKILL), 0);
    ASSERT_EQ(::kill(static_cast<pid_t>(first.Pid()), SIGKILL), 0);
    first.WaitForExit(3000);
  }
  ASSERT_EQ(std::filesystem::read_symlink(links + "/QTX8A10473").string(), killedTerminal) << "left behind";
  // A device that is not attached now: its link stays stale unless the start removes it.
  std::filesystem::create_symlink(killedTerminal, links + "/QTXGONE");


  PeerProcess second;
  ASSERT_TRUE(second.Start(kGpsdoctl, arguments, kServeEnvironment)) << second.Error().toStdString();
  ASSERT_TRUE(second.LineMatching([](const QByteArray& l) { return l.endsWith("QTX10B20981: attached"); }, In(5s), true));
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(links + "/QTXGONE")));
  const std::string terminal = std::filesystem::read_symlink(links + "/QTX8A10473").string();
  const std::string owned = "/proc/" + std::to_string(second.Pid()) + "/fd";
  bool held = false;
  for (const auto& fd : std::filesystem::directory_iterator(owned)) {
    std::error_code ec;
    if (std::filesystem::read_symlink(fd.path(), ec).string() == terminal) held = true;
  }
  EXPECT_TRUE(held) << terminal << " is not the new service's own terminal";
}

TEST(ServeLinks, ASecondServiceOfTheSameDeviceRefusesAndTheFirstKeepsItsLink) {
  QTemporaryDir dir;
  const QString link = dir.filePath(QStringLiteral("gps0"));
  const QStringList arguments{QStringLiteral("serve"), QStringLiteral("--simulate"), QStringLiteral("--serial=QTX8A10473"),
                              QStringLiteral("--pty"), link};
  PeerProcess first;
  ASSERT_TRUE(first.Start(kGpsdoctl, arguments, kServeEnvironment)) << first.Error().toStdString();
  ASSERT_TRUE(WaitFor([&] { return std::filesystem::is_symlink(link.toStdString()); }, In(5s)));
  const auto terminal = std::filesystem::read_symlink(link.toStdString());
  PeerProcess second;
  ASSERT_TRUE(second.Start(kGpsdoctl, arguments, kServeEnvironment)) << second.Error().toStdString();
  EXPECT_EQ(second.WaitForExit(5000), 1);
  EXPECT_TRUE(second.AllStderr().contains("QTX8A10473: another qtx-gpsdoctl serve (PID " +
                                          QByteArray::number(first.Pid()) + ") serves this device"))
      << second.AllStderr().toStdString();
  EXPECT_EQ(std::filesystem::read_symlink(link.toStdString()), terminal);
  EXPECT_TRUE(first.Running());
}

// Under journald (JOURNAL_STREAM names standard error) every line carries its priority.
TEST(ServeJournal, LinesCarryTheirSyslogPriorityOnlyOnTheJournalsStream) {
  QTemporaryDir dir;
  const QString bad = dir.filePath(QStringLiteral("missing/parent/gps0"));
  const QString command = QStringLiteral("JOURNAL_STREAM=$(stat -L -c %d:%i /proc/self/fd/2) exec \"$0\" \"$@\"");
  PeerProcess journal;
  ASSERT_TRUE(journal.Start(QStringLiteral("bash"),
                            {QStringLiteral("-c"), command, kGpsdoctl, QStringLiteral("serve"), QStringLiteral("--simulate"),
                             QStringLiteral("--serial=QTX8A10473"), QStringLiteral("--pty"), bad},
                            kServeEnvironment));
  EXPECT_EQ(journal.WaitForExit(5000), 1);
  EXPECT_TRUE(journal.AllStderr().startsWith("<3>qtx-gpsdoctl serve: cannot create ")) << journal.AllStderr().toStdString();
  EXPECT_FALSE(std::filesystem::exists(dir.filePath(QStringLiteral("missing")).toStdString()));

  PeerProcess plain;
  ASSERT_TRUE(plain.Start(kGpsdoctl, {QStringLiteral("serve"), QStringLiteral("--simulate"), QStringLiteral("--serial=QTX8A10473"),
                                      QStringLiteral("--pty"), bad},
                          QStringList(kServeEnvironment) << QStringLiteral("JOURNAL_STREAM=1:1")));
  EXPECT_EQ(plain.WaitForExit(5000), 1);
  EXPECT_TRUE(plain.AllStderr().startsWith("qtx-gpsdoctl serve: cannot create ")) << plain.AllStderr().toStdString();
}

}  // namespace
}  // namespace qtx::peers
