// The programs themselves playing gpsd's real captures: qtx-gpsdoctl --simulate --replay with
// watch, and serve feeding the replayed receiver to the real gpsd, whose TPVs must be those its
// own regression output lists for the capture. Bad replay files end with their exit status.
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <set>

#include "peer_process.h"
#include "peer_programs.h"
#include "support/receiver_captures.h"

namespace qtx::peers {
namespace {

using namespace std::chrono_literals;

// Runs the built qtx-gpsdoctl on recorded receiver captures and compares what comes out with the
// lists that LoadCapture supplies. Two tests run the program alone and check its lines, exit
// status and error text. The third builds a chain: serve replays the capture into a
// pseudo-terminal, gpsd reads that, and gpspipe prints gpsd's reports for the comparison. Each
// stage of the chain must be up before the next one starts, so the test waits for the link and
// then for the port. The processes are locals declared after the temporary folder, so they are
// stopped in reverse order before the folder goes.
TEST(ReplayPeers, WatchPrintsOneLinePerEpochOfTheCapture) {
  for (const char* name : {"ublox-zed-f9p-hp", "ublox-neo-m8l"}) {
    const testing::Capture capture = testing::LoadCapture(name);
    PeerProcess watch;
    // The count equals the capture's number of NAV-PVTs, so watch ends by itself; fewer epochs
    // would leave it without its exit status 0.
    ASSERT_TRUE(watch.Start(kGpsdoctl,
                            {QStringLiteral("--simulate"), QStringLiteral("--replay"),
                             QString::fromStdString(capture.path), QStringLiteral("--replay-speed"),
                             QStringLiteral("40"), QStringLiteral("watch"), QStringLiteral("--json"),
                             QStringLiteral("--count"), QString::number(capture.pvts.size())},
                            kServeEnvironment))
        << watch.Error().toStdString();
    ASSERT_EQ(watch.WaitForExit(30000), 0) << watch.AllStderr().toStdString();
    std::vector<testing::EpochSeen> epochs;
    for (const QByteArray& line : watch.AllStdout().split('\n')) {
      // The newline that ends the last line leaves an empty piece after the split.
      if (line.isEmpty()) continue;
      const auto epoch = testing::EpochFromJsonLine(QString::fromUtf8(line));
      ASSERT_TRUE(epoch.has_value()) << line.toStdString();
      epochs.push_back(*epoch);
    }
    testing::ExpectEpochsOfCapture(capture, epochs);
  }
}

TEST(ReplayPeers, BadReplayFilesAndOptionsEndWithTheirExitStatus) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString empty = dir.filePath(QStringLiteral("empty.ubx"));
  const QString text = dir.filePath(QStringLiteral("notes.txt"));
  const QString badLog = dir.filePath(QStringLiteral("bad.log"));
  for (const auto& [path, content] :
       {std::pair{empty, QByteArray()}, std::pair{text, QByteArray("shopping list\n")},
        std::pair{badLog, QByteArray("# qtx-gpsdoctl input reports\n0 0005\n12 zz\n")}}) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
  }
  // A readable capture, so that in the cases using it the options are the only thing wrong.
  const QString capture = QString::fromStdString(testing::LoadCapture("ublox-neo-f9v").path);
  struct Case {
    QStringList arguments;
    int exitCode;
    const char* message;
  };
  // Status 1 is for a path that cannot be read as a file; status 2 covers content that is no
  // replay and options that are wrong or incomplete.
  const Case cases[] = {
      {{"--simulate", "--replay", dir.filePath("missing.ubx"), "status"}, 1, "cannot read"},
      {{"--simulate", "--replay", dir.path(), "status"}, 1, "Is a directory"},
      {{"--simulate", "--replay", empty, "status"}, 2, "no UBX frame and no NMEA sentence"},
      {{"--simulate", "--replay", text, "status"}, 2, "no UBX frame and no NMEA sentence"},
      {{"--simulate", "--replay", badLog, "status"}, 2, "line 2 is not"},
      {{"--replay", capture, "status"}, 2, "add --simulate"},
      {{"--simulate", "--replay", capture, "--replay-speed", "0", "status"}, 2, "above 0"},
      {{"--simulate", "--replay", capture, "--replay-speed", "fast", "status"}, 2, "above 0"},
      {{"--simulate", "--replay-loop", "status"}, 2, "need --replay FILE"},
      {{"--simulate", "--replay"}, 2, "--replay needs a value"},
  };
  for (const Case& c : cases) {
    PeerProcess ctl;
    ASSERT_TRUE(ctl.Start(kGpsdoctl, c.arguments, kServeEnvironment)) << ctl.Error().toStdString();
    EXPECT_EQ(ctl.WaitForExit(10000), c.exitCode) << c.arguments.join(' ').toStdString();
    const QByteArray err = ctl.AllStderr();
    EXPECT_TRUE(err.contains(c.message)) << err.toStdString();
    // Nothing was read line by line before, so err is the whole of standard error and any
    // additional line of output fails here.
    EXPECT_EQ(err.count('\n'), 1) << "one line: " << err.toStdString();
  }
}

// The parameter is the capture's name as LoadCapture takes it.
class ServedReplay : public ::testing::TestWithParam<std::string> {};

TEST_P(ServedReplay, GpsdDecodesItAsItsOwnRegressionOutputSays) {
  const testing::Capture capture = testing::LoadCapture(GetParam());
  // Most of the times gpsd's list has a TPV for, within two passes.
  std::set<std::string> listed;
  // tpvs can hold several entries for one time; the set counts each time once.
  for (const auto& entry : capture.tpvs) listed.insert(entry.first);
  // At most 20 times are asked for, and two fewer than listed when the list is short: 12 listed
  // times give 10, 50 give 20. The subtraction is unsigned, so the list must have at least two
  // times.
  const std::size_t wanted = std::min<std::size_t>(20, listed.size() - 2);
  QTemporaryDir dir;
  const QString link = dir.filePath(QStringLiteral("gps0"));
  PeerProcess serve;
  ASSERT_TRUE(serve.Start(kGpsdoctl,
                          {QStringLiteral("serve"), QStringLiteral("--simulate"), QStringLiteral("--replay"),
                           QString::fromStdString(capture.path), QStringLiteral("--replay-speed"),
                           QStringLiteral("4"), QStringLiteral("--replay-loop"), QStringLiteral("--serial"),
                           QStringLiteral("QTX8A10473"), QStringLiteral("--pty"), link},
                          ServeEnvironment(dir.path())))
      << serve.Error().toStdString();
  // The link is the device gpsd is given on its command line, so it has to exist before gpsd
  // starts.
  ASSERT_TRUE(WaitFor([&] { return std::filesystem::is_symlink(link.toStdString()); }, In(5s)))
      << serve.AllStderr().toStdString();

  const uint16_t port = FreeLoopbackPort();
  PeerProcess gpsd;
  ASSERT_TRUE(gpsd.Start(kGpsd, GpsdArguments(port, dir.filePath(QStringLiteral("gpsd.sock")), link)))
      << gpsd.Error().toStdString();
  const QString server = QStringLiteral("127.0.0.1:") + QString::number(port);
  // gpspipe connects as soon as it starts, so gpsd must already be listening.
  ASSERT_TRUE(WaitFor([&] { return AcceptsConnections(port); }, In(5s))) << "gpsd does not listen";

  PeerProcess pipe;
  ASSERT_TRUE(pipe.Start(kGpspipe, {QStringLiteral("-w"), server})) << pipe.Error().toStdString();
  // A set, because the looped replay can bring the same time again and it must not count twice
  // towards wanted. Disagreements are all kept, repeats included.
  std::set<std::string> agreed;
  std::vector<std::string> disagreed;
  const auto deadline = In(25s);
  // Two passes of the capture at four times its pace take at most 15 s.
  while (agreed.size() < wanted && Clock::now() < deadline) {
    const std::optional<QByteArray> line = pipe.NextLine(deadline);
    // No line means the deadline or the end of gpspipe; the checks below then judge what was
    // gathered.
    if (!line) break;
    const QJsonObject tpv = QJsonDocument::fromJson(*line).object();
    // gpspipe -w passes on gpsd's other JSON reports as well, such as VERSION and DEVICES. A line
    // that does not parse gives an empty object and is skipped here too.
    if (tpv.value(QStringLiteral("class")).toString() != QStringLiteral("TPV")) continue;
    const std::string time = tpv.value(QStringLiteral("time")).toString().toStdString();
    const auto [first, last] = capture.tpvs.equal_range(time);
    if (first == last) continue;  // gpsd's own list starts a little later
    // Live, gpsd may report an epoch once more after the NMEA sentences that follow its UBX
    // messages, with their position to 1e-7 degree instead of the high-precision one.
    const bool same = std::any_of(first, last, [&](const auto& entry) {
      // In latitude 1e-7 degree is about 11 mm on the ground, and the altitude may differ by less
      // than 1 mm. One matching entry among those for this time is enough. A number absent from
      // the TPV reads as 0, so it agrees only with an entry close to 0.
      return std::fabs(entry.second.lat - tpv.value(QStringLiteral("lat")).toDouble()) < 1e-7 &&
             std::fabs(entry.second.lon - tpv.value(QStringLiteral("lon")).toDouble()) < 1e-7 &&
             std::fabs(entry.second.altMsl - tpv.value(QStringLiteral("altMSL")).toDouble()) < 1e-3 &&
             entry.second.mode == tpv.value(QStringLiteral("mode")).toInt();
    });
    if (same) {
      agreed.insert(time);
    } else {
      disagreed.push_back(line->toStdString());
    }
  }
  EXPECT_GE(agreed.size(), wanted) << "TPVs of gpsd's list seen: " << agreed.size();
  // A single TPV that matches no entry for its time fails the test, however many others agreed.
  EXPECT_TRUE(disagreed.empty()) << disagreed.size() << " TPVs unlike gpsd's list, the first: "
                                 << (disagreed.empty() ? "" : disagreed.front());
}

// A high-precision receiver, and a timing receiver with RTCM3 frames between its UBX ones.
INSTANTIATE_TEST_SUITE_P(Captures, ServedReplay,
                         ::testing::Values("ublox-zed-f9p-hp", "ublox-zed-f9t-rtcm3"),
                         [](const auto& info) {
                           std::string name = info.param;
                           // GoogleTest allows only letters, digits and underscores in the name,
                           // so ublox-zed-f9p-hp becomes ublox_zed_f9p_hp.
                           std::replace(name.begin(), name.end(), '-', '_');
                           return name;
                         });

}  // namespace
}  // namespace qtx::peers
