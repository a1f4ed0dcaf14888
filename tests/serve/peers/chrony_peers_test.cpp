// qtx-gpsdoctl serve --simulate as chronyd's reference clock: chronyd from its Debian package,
// run with -x (it never touches the clock) on its own configuration, sockets and folder, reads
// the service's SOCK samples and NTP shared memory and selects the source.
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <stdexcept>
#include <optional>
#include <string>

#include "peer_process.h"
#include "peer_programs.h"

namespace qtx::peers {
namespace {

using namespace std::chrono_literals;

const QString kChronyd = QStringLiteral(QTX_CHRONYD_PATH);
const QString kChronyc = QStringLiteral(QTX_CHRONYC_PATH);
constexpr char kSerial[] = "QTX8A10473";
constexpr int kShmKeyBase = 0x4e545030;
// Simulated delivery latency and the correction that cancels it.
constexpr char kLatencyMs[] = "40";
constexpr char kCorrection[] = "0.040";

// A chronyd of the test's own: no NTP port, its command socket in the test's folder (chronyd
// wants that folder private, as QTemporaryDir makes it), the given refclock line.
class PrivateChronyd {
 public:
  explicit PrivateChronyd(const QTemporaryDir& dir) : dir_(dir) {}

  bool Start(const std::string& refclockLine) {
    const std::string config = Path("chrony.conf");
    std::ofstream(config) << "port 0\ncmdport 0\nbindcmdaddress " << Path("chronyd.sock") << "\n"
                          << "pidfile " << Path("chronyd.pid") << "\n" << refclockLine << "\n";
    // -x: never adjust the clock; -d: stay in front, log to stderr.
    QStringList arguments{QStringLiteral("-x"), QStringLiteral("-d"), QStringLiteral("-f"),
                          QString::fromStdString(config)};
    arguments << (::geteuid() == 0 ? QStringList{QStringLiteral("-u"), QStringLiteral("root")}
                                   : QStringList{QStringLiteral("-U")});
    return process_.Start(kChronyd, arguments);
  }
  QString Error() const { return process_.Error(); }
  std::string Path(const char* name) const { return dir_.filePath(QString::fromLatin1(name)).toStdString(); }

  // Whether chronyd logs that it selected refid within the deadline.
  bool Selects(const char* refid, Clock::time_point deadline) {
    const QByteArray line = QByteArray("Selected source ") + refid;
    return process_.LineMatching([&](const QByteArray& l) { return l.endsWith(line); }, deadline, true)
        .has_value();
  }

  // chronyc's line for refid in `sources`, through the private command socket.
  std::optional<std::string> SourceLine(const char* refid) {
    PeerProcess chronyc;
    if (!chronyc.Start(kChronyc, {QStringLiteral("-n"), QStringLiteral("-h"),
                                  QString::fromStdString(Path("chronyd.sock")), QStringLiteral("sources")})) {
      return std::nullopt;
    }
    chronyc.WaitForExit(5000);
    for (const QByteArray& line : chronyc.AllStdout().split('\n')) {
      if (line.mid(3).startsWith(refid)) return line.toStdString();
    }
    return std::nullopt;
  }
  QByteArray Log() { return process_.AllStderr(); }

 private:
  const QTemporaryDir& dir_;
  PeerProcess process_;
};

// "-760us[  -33ms]": the offset chronyc prints in brackets is the sample as measured, before
// chronyd's own estimate of its clock's error (which, with -x, is not corrected) is taken off.
std::optional<double> MeasuredOffsetSeconds(const std::string& line) {
  const std::size_t open = line.rfind('[');
  const std::size_t close = line.rfind(']');
  if (open == std::string::npos || close == std::string::npos || close < open) return std::nullopt;
  const std::string text = line.substr(open + 1, close - open - 1);
  std::size_t used = 0;
  double value = 0;
  try {
    value = std::stod(text, &used);
  } catch (const std::exception&) {
    return std::nullopt;
  }
  const std::string unit = text.substr(used);
  if (unit == "ns") return value * 1e-9;
  if (unit == "us") return value * 1e-6;
  if (unit == "ms") return value * 1e-3;
  if (unit == "s") return value;
  return std::nullopt;
}

PeerProcess& StartServe(PeerProcess& serve, const QTemporaryDir& dir, const QStringList& timeOptions) {
  QStringList arguments{QStringLiteral("serve"), QStringLiteral("--simulate"), QStringLiteral("--serial"),
                        QString::fromLatin1(kSerial), QStringLiteral("--pty"), dir.filePath(QStringLiteral("gps0")),
                        QStringLiteral("--time-offset"), QString::fromLatin1(kCorrection)};
  arguments << timeOptions;
  QStringList environment = ServeEnvironment(dir.path());
  environment << QStringLiteral("QTX_SIMULATE_LATENCY_MS=") + QString::fromLatin1(kLatencyMs);
  EXPECT_TRUE(serve.Start(kGpsdoctl, arguments, environment)) << serve.Error().toStdString();
  return serve;
}

// Removes the unit's segment at the end of the test, however it ends: the service leaves it.
struct ShmUnitRemover {
  int unit;
  ~ShmUnitRemover() {
    const int id = ::shmget(kShmKeyBase + unit, 0, 0);
    if (id >= 0) ::shmctl(id, IPC_RMID, nullptr);
  }
};

// A unit no one else has: a segment with that key does not exist yet.
int UnusedShmUnit() {
  for (int unit = 100 + static_cast<int>(::getpid() % 100); unit < 256; ++unit) {
    if (::shmget(kShmKeyBase + unit, 0, 0) < 0 && errno == ENOENT) return unit;
  }
  return -1;
}

TEST(ChronyPeers, ChronydSelectsTheSockSourceAndSeesTheCorrectedTime) {
  QTemporaryDir dir;
  PrivateChronyd chronyd(dir);
  const std::string socket = chronyd.Path("refclock.sock");
  ASSERT_TRUE(chronyd.Start("refclock SOCK " + socket + " refid QTX poll 0 filter 2"))
      << chronyd.Error().toStdString();
  PeerProcess serve;
  StartServe(serve, dir, {QStringLiteral("--chrony-sock"), QString::fromStdString(socket)});

  EXPECT_TRUE(chronyd.Selects("QTX", In(60s))) << chronyd.Log().toStdString() << serve.AllStderr().toStdString();
  const std::optional<std::string> line = chronyd.SourceLine("QTX");
  ASSERT_TRUE(line.has_value());
  EXPECT_EQ(line->substr(0, 2), "#*") << *line;
  const std::optional<double> offset = MeasuredOffsetSeconds(*line);
  ASSERT_TRUE(offset.has_value()) << *line;
  // 40 ms late, corrected by 40 ms: what remains is the simulated jitter and the reading.
  EXPECT_LT(std::abs(*offset), 0.005) << *line;
}

TEST(ChronyPeers, ChronydSelectsTheSharedMemorySource) {
  const int unit = UnusedShmUnit();
  ASSERT_GE(unit, 0) << "no free NTP shared-memory unit";
  const ShmUnitRemover remover{unit};
  QTemporaryDir dir;
  PeerProcess serve;
  StartServe(serve, dir, {QStringLiteral("--ntp-shm"), QString::number(unit)});
  // The service makes the segment before it serves; chronyd would make it root's alone.
  ASSERT_TRUE(serve.LineMatching([](const QByteArray& l) { return l.endsWith(": attached"); }, In(10s), true))
      << serve.AllStderr().toStdString();
  PrivateChronyd chronyd(dir);
  ASSERT_TRUE(chronyd.Start("refclock SHM " + std::to_string(unit) + " refid QSHM poll 0 filter 2"))
      << chronyd.Error().toStdString();

  EXPECT_TRUE(chronyd.Selects("QSHM", In(60s))) << chronyd.Log().toStdString() << serve.AllStderr().toStdString();
  const std::optional<std::string> line = chronyd.SourceLine("QSHM");
  ASSERT_TRUE(line.has_value());
  const std::optional<double> offset = MeasuredOffsetSeconds(*line);
  ASSERT_TRUE(offset.has_value()) << *line;
  EXPECT_LT(std::abs(*offset), 0.005) << *line;

  // Made by the service, for anyone to write from unit 2 on; the segment stays when the service
  // stops (a daemon stays attached to it), so the test removes it.
  const int id = ::shmget(kShmKeyBase + unit, 0, 0);
  ASSERT_GE(id, 0);
  shmid_ds status{};
  ASSERT_EQ(::shmctl(id, IPC_STAT, &status), 0);
  EXPECT_EQ(status.shm_perm.mode & 0777, 0666u);
  EXPECT_EQ(status.shm_segsz, 96u);
  serve.Stop();
  EXPECT_EQ(::shmget(kShmKeyBase + unit, 0, 0), id) << "the segment went with the service";
}

TEST(ChronyPeers, CalibrateMeasuresTheSimulatedLatency) {
  PeerProcess calibrate;
  QStringList environment = kServeEnvironment;
  // Without jitter, so that five epochs pin the median down.
  environment << QStringLiteral("QTX_SIMULATE_LATENCY_MS=") + QString::fromLatin1(kLatencyMs)
              << QStringLiteral("QTX_SIMULATE_JITTER_MS=0");
  ASSERT_TRUE(calibrate.Start(kGpsdoctl,
                              {QStringLiteral("calibrate"), QStringLiteral("--simulate"), QStringLiteral("--serial"),
                               QString::fromLatin1(kSerial), QStringLiteral("--duration"), QStringLiteral("5"),
                               QStringLiteral("--json")},
                              environment))
      << calibrate.Error().toStdString();
  ASSERT_EQ(calibrate.WaitForExit(20000), 0) << calibrate.AllStderr().toStdString();
  const QJsonObject result = QJsonDocument::fromJson(calibrate.AllStdout()).object();
  EXPECT_GE(result.value(QStringLiteral("epochs")).toInt(), 4);
  // The epoch's messages leave the receiver 40 ms after it; NAV-PVT, the first of them, fills
  // two input reports, the second a millisecond after the first, and the read that completes it
  // is what calibrate (and every time sample) is stamped with.
  const double median = result.value(QStringLiteral("delay_median_s")).toDouble();
  EXPECT_GE(median, 0.040) << calibrate.AllStdout().toStdString();
  EXPECT_LT(median, 0.0425) << calibrate.AllStdout().toStdString();
  EXPECT_LT(result.value(QStringLiteral("delay_spread_s")).toDouble(), 0.0005);
  EXPECT_EQ(result.value(QStringLiteral("chrony_sock_line")).toString(),
            QStringLiteral("refclock SOCK /run/chrony.QTX8A10473.sock refid GPS offset ") +
                QString::number(result.value(QStringLiteral("offset_s")).toDouble(), 'f', 6));
}

}  // namespace
}  // namespace qtx::peers
