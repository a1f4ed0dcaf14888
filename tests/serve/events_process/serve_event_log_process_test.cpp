// The real service's event log and journal entries: whole lines after kill -9, events --json
// reading them back, and the journal fields as the native protocol carries them to a socket
// the test owns.
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <map>
#include <thread>

#include "serve/peers/peer_process.h"

namespace qtx::peers {
namespace {

using namespace std::chrono_literals;

QStringList ServeEnvironment(const QTemporaryDir& dir) {
  return {QStringLiteral("STATE_DIRECTORY=") + dir.filePath(QStringLiteral("state")),
          QStringLiteral("XDG_RUNTIME_DIR=") + dir.path()};
}

QStringList ServeArguments() {
  return {QStringLiteral("--simulate"), QStringLiteral("serve"), QStringLiteral("--event-hold"),
          QStringLiteral("0")};
}

// The log's lines. While the service runs, a read may meet a line being written: that line is
// left for the next read; once the writer is dead, a line without its end is a torn one.
QList<QByteArray> LogLines(const QTemporaryDir& dir, bool writerDead = false) {
  QFile file(dir.filePath(QStringLiteral("state/events.jsonl")));
  if (!file.open(QIODevice::ReadOnly)) return {};
  QByteArray all = file.readAll();
  if (!all.isEmpty() && !all.endsWith('\n')) {
    if (writerDead) ADD_FAILURE() << "the log ends in a torn line";
    all.truncate(all.lastIndexOf('\n') + 1);
  }
  QList<QByteArray> lines = all.split('\n');
  if (!lines.isEmpty() && lines.back().isEmpty()) lines.pop_back();
  return lines;
}

bool WholeEventObject(const QByteArray& line) {
  QJsonParseError error{};
  const QJsonDocument document = QJsonDocument::fromJson(line, &error);
  return error.error == QJsonParseError::NoError && document.isObject() &&
         document.object().contains(QStringLiteral("event")) &&
         document.object().contains(QStringLiteral("serial"));
}

// Unplugs and plugs the simulated devices again and again, each a device-lost start and end.
void Flap(const PeerProcess& serve, int times) {
  for (int i = 0; i < times; ++i) {
    ::kill(static_cast<pid_t>(serve.Pid()), SIGUSR1);
    std::this_thread::sleep_for(1200ms);  // the service looks for devices once a second
    ::kill(static_cast<pid_t>(serve.Pid()), SIGUSR2);
    std::this_thread::sleep_for(1200ms);
  }
}

TEST(ServeEventLogProcess, KillNineLeavesEveryLineWholeAndARestartAppends) {
  QTemporaryDir dir;
  PeerProcess serve;
  ASSERT_TRUE(serve.Start(QStringLiteral(QTX_GPSDOCTL_PATH), ServeArguments(),
                          ServeEnvironment(dir)))
      << serve.Error().toStdString();
  ASSERT_TRUE(serve.LineMatching([](const QByteArray& l) { return l.contains("QTX10B20981: attached"); },
                                 In(10s), true));
  Flap(serve, 2);
  // Two firmware lines and two device-lost starts and ends per device and flap; a loaded
  // machine may take a few scans to find the devices back.
  EXPECT_TRUE(WaitFor([&] { return LogLines(dir).size() >= 2 + 2 * 2 * 2; }, In(20s)));
  const QList<QByteArray> before = LogLines(dir);
  ::kill(static_cast<pid_t>(serve.Pid()), SIGUSR1);  // a device-lost start in flight
  std::this_thread::sleep_for(1050ms);
  ::kill(static_cast<pid_t>(serve.Pid()), SIGKILL);
  serve.WaitForExit(5000);
  const QList<QByteArray> after = LogLines(dir, true);
  ASSERT_GE(before.size(), 2 + 2 * 2 * 2);
  ASSERT_GE(after.size(), before.size());
  for (int i = 0; i < before.size(); ++i) EXPECT_EQ(after[i], before[i]) << "line " << i;
  for (const QByteArray& line : after) EXPECT_TRUE(WholeEventObject(line)) << line.toStdString();

  PeerProcess again;
  ASSERT_TRUE(again.Start(QStringLiteral(QTX_GPSDOCTL_PATH), ServeArguments(),
                          ServeEnvironment(dir)));
  ASSERT_TRUE(again.LineMatching([](const QByteArray& l) { return l.contains("QTX10B20981: attached"); },
                                 In(10s), true));
  ASSERT_TRUE(WaitFor([&] { return LogLines(dir).size() > after.size(); }, In(5s)));
  const QList<QByteArray> restarted = LogLines(dir);
  for (int i = 0; i < after.size(); ++i) EXPECT_EQ(restarted[i], after[i]);
  again.Stop();

  // events --json prints the same objects, oldest first.
  PeerProcess events;
  ASSERT_TRUE(events.Start(QStringLiteral(QTX_GPSDOCTL_PATH),
                           {QStringLiteral("events"), QStringLiteral("--json"),
                            QStringLiteral("--serial"), QStringLiteral("QTX8A10473")},
                           ServeEnvironment(dir)));
  ASSERT_EQ(events.WaitForExit(10000), 0) << events.AllStderr().toStdString();
  QList<QByteArray> printed = events.AllStdout().split('\n');
  printed.removeAll(QByteArray());
  QList<QByteArray> expected;
  for (const QByteArray& line : LogLines(dir))
    if (line.contains("\"serial\":\"QTX8A10473\"")) expected.push_back(line);
  EXPECT_EQ(printed.size(), expected.size());
  for (const QByteArray& line : printed) EXPECT_TRUE(expected.contains(line)) << line.toStdString();
}

// The service's environment with a simulated family the runs of the command line share.
QStringList SharedSimulationEnvironment(const QTemporaryDir& dir) {
  return ServeEnvironment(dir)
         << QStringLiteral("QTX_SIMULATE_STATE=") + dir.filePath(QStringLiteral("sim.json"));
}

// A run of the command line on the same simulated family as the service.
int RunCtl(const QTemporaryDir& dir, const QStringList& arguments) {
  PeerProcess ctl;
  if (!ctl.Start(QStringLiteral(QTX_GPSDOCTL_PATH), arguments, SharedSimulationEnvironment(dir)))
    return -1;
  return ctl.WaitForExit(10000).value_or(-1);
}

TEST(ServeEventLogProcess, ASignalLostFaultOfAnotherRunIsLoggedFromStartToEnd) {
  QTemporaryDir dir;
  PeerProcess serve;
  ASSERT_TRUE(serve.Start(QStringLiteral(QTX_GPSDOCTL_PATH),
                          {QStringLiteral("--simulate"), QStringLiteral("serve"),
                           QStringLiteral("--event-hold"), QStringLiteral("1")},
                          SharedSimulationEnvironment(dir)));
  ASSERT_TRUE(serve.LineMatching([](const QByteArray& l) { return l.contains("QTX10B20981: attached"); },
                                 In(10s), true));
  const auto logged = [&](const char* phase) {
    for (const QByteArray& line : LogLines(dir))
      if (line.contains("\"event\":\"signal-lost\"") && line.contains(phase) &&
          line.contains("QTX8A10473"))
        return true;
    return false;
  };
  ASSERT_EQ(RunCtl(dir, {QStringLiteral("--simulate"), QStringLiteral("simulate"),
                         QStringLiteral("--serial"), QStringLiteral("QTX8A10473"),
                         QStringLiteral("fault"), QStringLiteral("signal-lost")}),
            0);
  EXPECT_TRUE(WaitFor([&] { return logged("\"phase\":\"started\""); }, In(15s)));
  ASSERT_EQ(RunCtl(dir, {QStringLiteral("--simulate"), QStringLiteral("simulate"),
                         QStringLiteral("clear")}),
            0);
  EXPECT_TRUE(WaitFor([&] { return logged("\"phase\":\"ended\""); }, In(15s)));
  serve.Stop();
}

// The fields of one native-protocol datagram: NAME=value lines, or NAME, a little-endian 64-bit
// length and the value for values with a line feed.
std::map<std::string, std::string> NativeFields(const QByteArray& datagram) {
  std::map<std::string, std::string> fields;
  qsizetype at = 0;
  while (at < datagram.size()) {
    const qsizetype end = datagram.indexOf('\n', at);
    if (end < 0) break;
    const QByteArray line = datagram.mid(at, end - at);
    const qsizetype equals = line.indexOf('=');
    if (equals >= 0) {
      fields[line.left(equals).toStdString()] = line.mid(equals + 1).toStdString();
      at = end + 1;
      continue;
    }
    uint64_t length = 0;
    std::memcpy(&length, datagram.constData() + end + 1, sizeof length);
    fields[line.toStdString()] =
        datagram.mid(end + 1 + 8, static_cast<qsizetype>(length)).toStdString();
    at = end + 1 + 8 + static_cast<qsizetype>(length) + 1;
  }
  return fields;
}

TEST(ServeEventLogProcess, TheJournalGetsStructuredFields) {
  // sd-journal writes to /run/systemd/journal/socket: the service runs in a mount namespace of
  // its own where /run is a folder of the test holding the test's socket there.
  if (QProcess::execute(QStringLiteral("unshare"),
                        {QStringLiteral("-rm"), QStringLiteral("true")}) != 0)
    GTEST_SKIP() << "no user and mount namespaces here";
  QTemporaryDir dir;
  ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("run/systemd/journal")));
  const std::string socketPath = dir.filePath(QStringLiteral("run/systemd/journal/socket")).toStdString();
  const int sock = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(sock, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  ASSERT_LT(socketPath.size(), sizeof address.sun_path);
  std::strcpy(address.sun_path, socketPath.c_str());
  ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  timeval wait{0, 200'000};
  ::setsockopt(sock, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);

  PeerProcess serve;
  QStringList arguments = {QStringLiteral("-rm"), QStringLiteral("sh"), QStringLiteral("-c"),
                           QStringLiteral("mount --bind \"$0\" /run && exec \"$@\""),
                           dir.filePath(QStringLiteral("run")), QStringLiteral(QTX_GPSDOCTL_PATH)};
  arguments += ServeArguments();
  ASSERT_TRUE(serve.Start(QStringLiteral("unshare"), arguments, ServeEnvironment(dir)));
  ASSERT_TRUE(serve.LineMatching([](const QByteArray& l) { return l.contains("QTX10B20981: attached"); },
                                 In(10s), true))
      << serve.AllStderr().toStdString();
  Flap(serve, 1);

  std::vector<std::map<std::string, std::string>> entries;
  const auto deadline = In(20s);
  while (Clock::now() < deadline) {
    char buffer[65536];
    const ssize_t n = ::recv(sock, buffer, sizeof buffer, 0);
    if (n > 0) entries.push_back(NativeFields(QByteArray(buffer, static_cast<qsizetype>(n))));
    bool ended = false;
    for (const auto& e : entries)
      ended = ended || (e.count("PHASE") && e.at("PHASE") == "ended" &&
                        e.at("EVENT") == "device-lost" && e.at("SERIAL") == "QTX8A10473");
    if (ended) break;
  }
  serve.Stop();
  ::close(sock);
  const std::map<std::string, std::string>* ended = nullptr;
  const std::map<std::string, std::string>* firmware = nullptr;
  for (const auto& e : entries) {
    if (!e.count("SERIAL") || e.at("SERIAL") != "QTX8A10473") continue;
    if (e.at("EVENT") == "device-lost" && e.at("PHASE") == "ended") ended = &e;
    if (e.at("EVENT") == "firmware-seen") firmware = &e;
  }
  std::string all;
  for (const auto& e : entries)
    for (const auto& [name, value] : e) all += name + "=" + value + (name == "START" ? "\n" : " ");
  ASSERT_NE(ended, nullptr) << all;
  EXPECT_EQ(ended->at("MESSAGE_ID"), "b4842136aaff45468c9848a8ff674379");
  EXPECT_EQ(ended->at("PRIORITY"), "5");
  // Unplugged for 1.2 s; found back at one of the next scans, later on a loaded machine.
  const double duration = std::stod(ended->at("DURATION_S"));
  EXPECT_GT(duration, 1.0);
  EXPECT_LT(duration, 20.0);
  EXPECT_NE(ended->at("MESSAGE").find("QTX8A10473"), std::string::npos);
  ASSERT_NE(firmware, nullptr);
  EXPECT_EQ(firmware->at("DETAIL"), "1.08");
  EXPECT_EQ(firmware->at("PRIORITY"), "6");
  EXPECT_EQ(firmware->at("MESSAGE_ID"), "00f4a795259f417cbebc1589c1f5f6d4");
}

}  // namespace
}  // namespace qtx::peers
