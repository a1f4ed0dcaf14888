// qtx-gpsdoctl serve --simulate with the real programs it serves: gpsd and gpspipe on the
// pseudo-terminal, promtool and a Prometheus server on the metrics page. Every program is the
// Debian package's, started on a free loopback port and stopped by its process ID.
#include <QJsonArray>
#include <QJsonDocument>
#include <QDateTime>
#include <QHostAddress>
#include <QJsonObject>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <thread>

#include "peer_process.h"
#include "peer_programs.h"

namespace qtx::peers {
namespace {

using namespace std::chrono_literals;

// The simulated receivers' surveyed position, reported without noise.
constexpr double kLatDeg = 51.4778161;
constexpr double kLonDeg = -0.0014670;
// Without --serial the simulation serves both of these devices and --pty names a folder that gets
// one link per serial; with --serial it serves the one named and --pty is the link itself.
constexpr char kTwoOutputSerial[] = "QTX8A10473";
constexpr char kSingleOutputSerial[] = "QTX10B20981";

// A line that is not a JSON object gives an empty object, in which later lookups find nothing, so
// callers need no separate error path.
QJsonObject Json(const QByteArray& line) { return QJsonDocument::fromJson(line).object(); }

bool IsClass(const QJsonObject& object, const char* name) {
  return object.value(QStringLiteral("class")).toString() == QLatin1String(name);
}

double UnixNowSeconds() {
  return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// Takes a SKY report as well as a TPV, since both carry the same ISO 8601 key:
// 1970-01-01T00:00:01.500Z gives 1.5. Callers check first that the key is there.
double TpvUnixSeconds(const QJsonObject& tpv) {
  const QDateTime time = QDateTime::fromString(tpv.value(QStringLiteral("time")).toString(), Qt::ISODateWithMs);
  return static_cast<double>(time.toMSecsSinceEpoch()) / 1000.0;
}

// The closing quote and brace are part of the pattern, so the serial must match to its end and be
// the last label.
bool PageHasSatellitesFor(const QByteArray& page, const char* serial) {
  return page.contains(QByteArray("qtx_gpsdo_satellites_used{serial=\"") + serial + "\"}");
}

// serve --simulate for the two-output device on a link in a private folder, and gpsd read-only
// on that link on a free loopback port.
class ServeGpsdPeers : public ::testing::Test {
 protected:
  // A failed ASSERT leaves only this function, not the test that called it, so each test checks
  // HasFatalFailure right after the call.
  void StartServeAndGpsd() {
    ASSERT_TRUE(serve.Start(kGpsdoctl,
                            {QStringLiteral("serve"), QStringLiteral("--simulate"), QStringLiteral("--serial"),
                             QString::fromLatin1(kTwoOutputSerial), QStringLiteral("--pty"), link},
                            ServeEnvironment(dir.path())))
        << serve.Error().toStdString();
    // gpsd is given the link's path, so the link has to exist before gpsd starts.
    ASSERT_TRUE(WaitFor([&] { return std::filesystem::is_symlink(link.toStdString()); }, In(5s)));
    port = FreeLoopbackPort();
    ASSERT_TRUE(gpsd.Start(kGpsd, GpsdArguments(port, dir.filePath(QStringLiteral("gpsd.sock")), link)))
        << gpsd.Error().toStdString();
    // The tests connect gpspipe next, which needs gpsd to be listening already.
    ASSERT_TRUE(WaitFor([&] { return AcceptsConnections(port); }, In(5s))) << "gpsd does not listen";
  }

  // Declared first because link is built from it. Members are destroyed in reverse order, so the
  // gpsd and serve objects go before the folder that holds their link and socket.
  QTemporaryDir dir;
  const QString link = dir.filePath(QStringLiteral("gps0"));
  PeerProcess serve;
  PeerProcess gpsd;
  uint16_t port = 0;
};

// gpsd closes an epoch at NAV-EOE and takes the GPS week for NAV-SAT from NAV-TIMEGPS: without
// them it reports a TPV for each message with a time and dates SKY by its own guess of the week.
TEST_F(ServeGpsdPeers, GpsdReportsOneTpvPerEpochAndDatesSkyToday) {
  StartServeAndGpsd();
  if (HasFatalFailure()) return;

  PeerProcess pipe;
  ASSERT_TRUE(pipe.Start(kGpspipe, {QStringLiteral("-w"), QStringLiteral("127.0.0.1:") + QString::number(port)}))
      << pipe.Error().toStdString();
  // Counts the TPV reports for each time stamp. The keys are ISO 8601 strings, which sort by time,
  // so begin() is the earliest epoch.
  std::map<QString, int> tpvsPerTime;
  std::vector<double> skyTimes;
  const auto deadline = std::chrono::steady_clock::now() + 20s;
  // gpsd may send an epoch's SKY before its TPV: read on until both have come five times past
  // the epoch it joined in.
  while ((skyTimes.size() < 5 || tpvsPerTime.size() < 6) &&
         std::chrono::steady_clock::now() < deadline) {
    const std::optional<QByteArray> line = pipe.NextLine(In(5s));
    // No line within 5 s ends the reading early; the two size checks after the loop then fail the
    // test.
    if (!line) break;
    const QJsonObject object = Json(*line);
    // Reports without a time, such as gpsd's greeting, can be neither counted nor dated.
    if (!object.contains(QStringLiteral("time"))) continue;
    if (IsClass(object, "TPV")) ++tpvsPerTime[object.value(QStringLiteral("time")).toString()];
    if (IsClass(object, "SKY")) skyTimes.push_back(TpvUnixSeconds(object));
  }
  ASSERT_GE(skyTimes.size(), 5u) << "no five dated SKY reports in 20 s";
  ASSERT_GE(tpvsPerTime.size(), 6u) << "no six epochs' TPV reports in 20 s";
  // gpsd learns that the receiver ends its epochs with NAV-EOE from the first one it sees, so
  // the epoch it joined in may report twice.
  tpvsPerTime.erase(tpvsPerTime.begin());
  for (const auto& [time, count] : tpvsPerTime) EXPECT_EQ(count, 1) << time.toStdString();
  const double now = UnixNowSeconds();
  // The reading may take 20 s, so the oldest report can be about that old, while a wrong GPS week
  // would put it at least 604800 s off.
  for (double sky : skyTimes) EXPECT_NEAR(sky, now, 30.0) << "SKY dated " << std::fixed << sky;
}

TEST_F(ServeGpsdPeers, GpsdDecodesTheBridgedReceiverAndKeepsItAcrossUnplugging) {
  StartServeAndGpsd();
  if (HasFatalFailure()) return;
  // Kept to compare with later: gpsd holds this terminal open, so a link to a different one would
  // mean that gpsd had been left on the old one.
  const auto terminal = std::filesystem::read_symlink(link.toStdString());

  PeerProcess pipe;
  const QString server = QStringLiteral("127.0.0.1:") + QString::number(port);
  // With -n 20 gpspipe ends after 20 lines, which also ends the loop below once they are read.
  ASSERT_TRUE(pipe.Start(kGpspipe, {QStringLiteral("-w"), QStringLiteral("-n"), QStringLiteral("20"), server}))
      << pipe.Error().toStdString();
  std::optional<QJsonObject> fix;
  std::optional<QJsonObject> sky;
  // The 20 s start anew for each line. Later reports replace earlier ones, so fix and sky hold the
  // last that qualified.
  while (const std::optional<QByteArray> line = pipe.NextLine(In(20s))) {
    const QJsonObject object = Json(*line);
    // Mode 3 is gpsd's 3D fix; reports from before the receiver has one are passed over.
    if (IsClass(object, "TPV") && object.value(QStringLiteral("mode")).toInt() == 3) fix = object;
    if (IsClass(object, "SKY") && object.value(QStringLiteral("satellites")).isArray()) sky = object;
  }
  ASSERT_TRUE(fix.has_value()) << "no 3D fix in gpspipe's 20 lines";
  // A millionth of a degree of latitude is about 11 cm, so the position has to come through nearly
  // unrounded.
  EXPECT_NEAR(fix->value(QStringLiteral("lat")).toDouble(), kLatDeg, 1e-6);
  EXPECT_NEAR(fix->value(QStringLiteral("lon")).toDouble(), kLonDeg, 1e-6);
  ASSERT_TRUE(sky.has_value()) << "no SKY with satellites";
  const QJsonArray satellites = sky->value(QStringLiteral("satellites")).toArray();
  int used = 0;
  const std::set<int> simulatedSystems{0, 1, 2, 6};  // GPS, SBAS, Galileo, GLONASS
  for (const QJsonValue& satellite : satellites) {
    const QJsonObject s = satellite.toObject();
    EXPECT_EQ(simulatedSystems.count(s.value(QStringLiteral("gnssid")).toInt()), 1u);
    if (s.value(QStringLiteral("used")).toBool()) ++used;
  }
  // A 3D position and the receiver's clock offset are four unknowns, which take four satellites.
  EXPECT_GE(used, 4);

  // Unplugged for 3 s, then plugged in again: gpsd goes on with the same terminal.
  ASSERT_EQ(::kill(static_cast<pid_t>(serve.Pid()), SIGUSR1), 0);
  std::this_thread::sleep_for(3s);
  // The link has to stay while the device is away, not merely be made again on its return.
  EXPECT_EQ(std::filesystem::read_symlink(link.toStdString()), terminal);
  // Taken before the signal, so that the first epoch after it cannot be missed. The half second
  // below allows for an epoch just before: plugged in at 100.3, one stamped 100.0 counts, while
  // those from before the 3 s gap are far too old.
  const double pluggedAt = UnixNowSeconds();
  ASSERT_EQ(::kill(static_cast<pid_t>(serve.Pid()), SIGUSR2), 0);
  // The first gpspipe stopped at its 20 lines, so a second one without a limit watches for the
  // return.
  PeerProcess watch;
  ASSERT_TRUE(watch.Start(kGpspipe, {QStringLiteral("-w"), server})) << watch.Error().toStdString();
  const std::optional<QByteArray> again = watch.LineMatching(
      [&](const QByteArray& line) {
        const QJsonObject object = Json(line);
        return IsClass(object, "TPV") && object.contains(QStringLiteral("time")) &&
               TpvUnixSeconds(object) >= pluggedAt - 0.5;
      },
      In(5s));
  EXPECT_TRUE(again.has_value()) << "no TPV within 5 s of plugging the device in again";
  EXPECT_TRUE(gpsd.Running()) << "gpsd was not restarted";
  EXPECT_EQ(std::filesystem::read_symlink(link.toStdString()), terminal);
}

TEST(ServePeers, PromtoolAcceptsTheMetricsPage) {
  QTemporaryDir dir;
  PeerProcess serve;
  ASSERT_TRUE(serve.Start(kGpsdoctl,
                          {QStringLiteral("serve"), QStringLiteral("--simulate"), QStringLiteral("--pty"),
                           dir.path(), QStringLiteral("--metrics"), QStringLiteral("127.0.0.1:0")},
                          ServeEnvironment(dir.path())))
      << serve.Error().toStdString();
  const uint16_t port = MetricsPort(serve);
  ASSERT_NE(port, 0) << serve.AllStderr().toStdString();
  QByteArray page;
  // The page fills as the receivers report. Waiting for both serials and the delay count gives
  // promtool those metrics to check too, not just an early, shorter page. A failed request gives
  // an empty page and is tried again.
  ASSERT_TRUE(WaitFor(
      [&] {
        page = HttpGet(port, "/metrics").value_or(QByteArray());
        return PageHasSatellitesFor(page, kTwoOutputSerial) && PageHasSatellitesFor(page, kSingleOutputSerial) &&
               page.contains("qtx_gpsdo_nav_delivery_delay_seconds_count{");
      },
      In(10s)))
      << page.toStdString();
  EXPECT_TRUE(page.contains("qtx_gpsdo_time_offset_seconds{serial=\"QTX8A10473\"}")) << page.toStdString();

  PeerProcess promtool;
  ASSERT_TRUE(promtool.Start(kPromtool, {QStringLiteral("check"), QStringLiteral("metrics")}))
      << promtool.Error().toStdString();
  // promtool reads the page from standard input up to its end, so the input must be closed for the
  // check to finish.
  promtool.WriteAndClose(page);
  EXPECT_EQ(promtool.WaitForExit(10000), 0) << promtool.AllStdout().toStdString()
                                             << promtool.AllStderr().toStdString();
  // Both streams are joined, so a remark on either one fails the test.
  EXPECT_EQ(promtool.AllStdout() + promtool.AllStderr(), QByteArray()) << "not one lint remark";
}

TEST(ServePeers, PrometheusScrapesEveryServedSerial) {
  QTemporaryDir dir;
  PeerProcess serve;
  ASSERT_TRUE(serve.Start(kGpsdoctl,
                          {QStringLiteral("serve"), QStringLiteral("--simulate"), QStringLiteral("--pty"),
                           dir.filePath(QStringLiteral("links")), QStringLiteral("--metrics"),
                           QStringLiteral("127.0.0.1:0")},
                          ServeEnvironment(dir.path())))
      << serve.Error().toStdString();
  // The service picks its own port, given as 0, so it must be running before the configuration can
  // name the target.
  const uint16_t metricsPort = MetricsPort(serve);
  ASSERT_NE(metricsPort, 0) << serve.AllStderr().toStdString();

  const std::string config = dir.filePath(QStringLiteral("prometheus.yml")).toStdString();
  // The unnamed stream is destroyed at the end of this statement, which writes and closes the file
  // before Prometheus reads it. Prometheus refuses a scrape timeout longer than the interval, so
  // both are 1 s; its default interval of a minute would outlast the 30 s wait.
  std::ofstream(config) << "global:\n  scrape_interval: 1s\n  scrape_timeout: 1s\n"
                        << "scrape_configs:\n  - job_name: qtx-gpsdo\n    static_configs:\n"
                        << "      - targets: ['127.0.0.1:" << metricsPort << "']\n";
  const uint16_t port = FreeLoopbackPort();
  PeerProcess prometheus;
  ASSERT_TRUE(prometheus.Start(
      kPrometheus,
      {QStringLiteral("--config.file=") + QString::fromStdString(config),
       QStringLiteral("--storage.tsdb.path=") + dir.filePath(QStringLiteral("data")),
       QStringLiteral("--web.listen-address=127.0.0.1:") + QString::number(port)}))
      << prometheus.Error().toStdString();

  std::set<QString> serials;
  QByteArray answer;
  const bool both = WaitFor(
      [&] {
        answer = HttpGet(port, "/api/v1/query?query=qtx_gpsdo_satellites_used").value_or(QByteArray());
        // Cleared on each try, so the set reflects the latest answer alone. An answer that is
        // missing or not JSON leaves it empty and the wait goes on.
        serials.clear();
        const QJsonArray result =
            Json(answer).value(QStringLiteral("data")).toObject().value(QStringLiteral("result")).toArray();
        for (const QJsonValue& series : result) {
          serials.insert(series.toObject().value(QStringLiteral("metric")).toObject().value(QStringLiteral("serial")).toString());
        }
        // Two distinct serials end the wait; which two they are is checked afterwards, so a wrong
        // label shows up by name.
        return serials.size() == 2;
      },
      In(30s));
  EXPECT_TRUE(both) << answer.toStdString();
  EXPECT_EQ(serials, (std::set<QString>{QString::fromLatin1(kTwoOutputSerial), QString::fromLatin1(kSingleOutputSerial)}));
}

TEST(ServePeers, SigtermSwitchesTheMessagesOffRemovesTheLinksAndExitsZero) {
  QTemporaryDir dir;
  const QString record = dir.filePath(QStringLiteral("received"));
  const QString links = dir.filePath(QStringLiteral("links"));
  PeerProcess serve;
  QStringList environment = ServeEnvironment(dir.path());
  // Names the file that records the commands the simulated devices receive, one line each: the
  // serial, a space and the bytes in hexadecimal.
  environment << QStringLiteral("QTX_SIM_RECORD=") + record;
  ASSERT_TRUE(serve.Start(kGpsdoctl, {QStringLiteral("serve"), QStringLiteral("--simulate"), QStringLiteral("--pty"), links},
                          environment))
      << serve.Error().toStdString();
  const std::string twoLink = links.toStdString() + "/" + kTwoOutputSerial;
  const std::string singleLink = links.toStdString() + "/" + kSingleOutputSerial;
  ASSERT_TRUE(WaitFor([&] { return std::filesystem::is_symlink(twoLink) && std::filesystem::is_symlink(singleLink); },
                      In(5s)));
  // One wait for each device. The pattern leaves out the serial because either may attach first,
  // and SIGTERM is held back until both have.
  ASSERT_TRUE(serve.LineMatching([](const QByteArray& l) { return l.endsWith(": attached"); }, In(5s), true));
  ASSERT_TRUE(serve.LineMatching([](const QByteArray& l) { return l.endsWith(": attached"); }, In(5s), true));

  ASSERT_EQ(::kill(static_cast<pid_t>(serve.Pid()), SIGTERM), 0);
  // Waiting for the exit comes before the checks of the links and the record, which the service
  // may still change while it shuts down.
  EXPECT_EQ(serve.WaitForExit(5000), 0) << serve.AllStderr().toStdString();
  // symlink_status looks at the link itself. Following it would report nothing there for a link
  // left behind whose terminal is gone.
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(twoLink)));
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(singleLink)));

  // The last five commands each device received: NAV-SAT, NAV-CLOCK, NAV-PVT, NAV-TIMEGPS and
  // NAV-EOE at rate 0.
  const std::string tail(2 * (65 - 14), '0');
  // Both devices write to the one record, so it is read again from the start for each serial.
  for (const std::string serial : {kTwoOutputSerial, kSingleOutputSerial}) {
    std::ifstream in(record.toStdString());
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
      // The space after the serial makes it match as a whole word and is cut off with it, leaving
      // the hexadecimal text alone.
      if (line.rfind(serial + " ", 0) == 0) lines.push_back(line.substr(serial.size() + 1));
    }
    // The five taken from the end need at least five lines; asking for ten also shows that the
    // device was sent other commands before these.
    ASSERT_GE(lines.size(), 10u) << serial;
    const std::vector<std::string> last(lines.end() - 5, lines.end());
    // The order counts as well as the content. Each text spells out 14 bytes, and tail adds 51
    // zero bytes to make 65. After the first two bytes comes a UBX CFG-MSG: 0601, the length 8 as
    // 0800, the message's class and number, such as 0135 for NAV-SAT, and six rates of zero.
    EXPECT_EQ(last, (std::vector<std::string>{"0008060108000135000000000000" + tail,
                                               "0008060108000122000000000000" + tail,
                                               "0008060108000107000000000000" + tail,
                                               "0008060108000120000000000000" + tail,
                                               "0008060108000161000000000000" + tail}))
        << serial;
  }
}

}  // namespace
}  // namespace qtx::peers
