// The installed qtx-gpsdoctl, run as a user runs it with --simulate: the demo's devices, the
// bytes that reach them (from the simulation's record) compared with the window's and with
// literal bytes, the refusals that send nothing, the receiver's position, and watch's CSV.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <string>
#include <vector>

#include "config/loaded_window.h"
#include "ctl_installed/installed_run.h"
#include "device/device_family.h"

namespace qtx::testing {
namespace {

// Judges each run of the program, a process of its own, by its exit code, its text and the reports
// the simulated devices took. Reading commands have their JSON or CSV parsed; requests turned down
// must exit with 2 and say why on stderr. One test also drives the settings window inside the test
// process, and the report it sends, turned to hex, is what the program's own report must equal.
TEST(InstalledCtl, ListJsonNamesTheDemosTwoDevices) {
  for (const bool byEnvironment : {false, true}) {
    const ProgramRun run =
        RunInstalled({QStringLiteral("list"), QStringLiteral("--json")}, byEnvironment);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const QJsonArray devices = QJsonDocument::fromJson(QByteArray::fromStdString(run.out)).array();
    ASSERT_EQ(devices.size(), 2) << run.out;
    EXPECT_EQ(devices[0].toObject()["serial"].toString(), "QTX8A10473");
    EXPECT_EQ(devices[0].toObject()["model"].toString(), "QTX-7308");
    EXPECT_EQ(devices[1].toObject()["serial"].toString(), "QTX10B20981");
    EXPECT_TRUE(devices[1].toObject()["single_output"].toBool());
    EXPECT_TRUE(run.record.empty());
  }
}

// An empty subclass gives these tests a suite name of their own, because googletest does not let
// TEST and TEST_F share one.
class InstalledCtlAgainstTheWindow : public LoadedWindowTest {};

TEST_F(InstalledCtlAgainstTheWindow, SetOut1SendsTheWindowsReportAndReadsItBack) {
  sim::SimDevice& device = OpenLoaded(family::kProductId7308);
  form->Out1Freq->setText(QStringLiteral("10000000.5"));
  form->FindFreq_Click();
  // Exactly one report is required, so front() below is surely the one the click caused.
  ASSERT_EQ(device.ReceivedReports().size(), 1u);
  const std::string windowReport = Hex(device.ReceivedReports().front());
  // The eight bytes after 0x06 are the frequency in units of 2^-32 Hz, lowest byte first. For
  // 10000000.5 the fraction 0.5 is 0x80000000, giving 00 00 00 80, and the whole part is
  // 0x00989680, giving 80 96 98 00.
  ASSERT_EQ(windowReport,
            LiteralReport({0x00, 0x06, 0x00, 0x00, 0x00, 0x80, 0x80, 0x96, 0x98, 0x00}));

  const ProgramRun run =
      RunInstalled({QStringLiteral("set"), QStringLiteral("--serial"), QStringLiteral("QTX8A10473"),
                    QStringLiteral("out1=10000000.5")});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  // Comparing the whole record, not just its first line, also fails when the program sends
  // anything beyond this one report.
  EXPECT_EQ(run.record, std::vector<std::string>{"QTX8A10473 " + windowReport});
}

TEST(InstalledCtl, Out2OnTheSingleOutputModelExits2AndSendsNothing) {
  const ProgramRun run = RunInstalled({QStringLiteral("set"), QStringLiteral("out2=1e6"),
                                       QStringLiteral("--serial"), QStringLiteral("QTX10B20981")});
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_NE(run.err.find("out2"), std::string::npos) << run.err;
  EXPECT_TRUE(run.record.empty());
}

TEST(InstalledCtl, GnssAgainstTheExclusionRuleExits2AndSendsNothing) {
  const ProgramRun run =
      RunInstalled({QStringLiteral("set"), QStringLiteral("--serial"), QStringLiteral("QTX8A10473"),
                    QStringLiteral("gnss=gps,beidou,glonass")});
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_NE(run.err.find("gnss"), std::string::npos) << run.err;
  EXPECT_TRUE(run.record.empty());
}

TEST(InstalledCtl, StatusJsonGivesTheReceiversPosition) {
  const ProgramRun run = RunInstalled({QStringLiteral("status"), QStringLiteral("--json"),
                                       QStringLiteral("--serial"), QStringLiteral("QTX8A10473")});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const QJsonObject epoch = QJsonDocument::fromJson(QByteArray::fromStdString(run.out)).object();
  // The tolerance is one unit in the seventh decimal, about 1 cm of latitude. An absent member
  // reads as 0.0, which is far enough from all three expected values to fail.
  EXPECT_NEAR(epoch["lat_deg"].toDouble(), 51.4778161, 1e-7) << run.out;
  EXPECT_NEAR(epoch["lon_deg"].toDouble(), -0.0014670, 1e-7) << run.out;
  EXPECT_NEAR(epoch["alt_msl_m"].toDouble(), 45.678, 1e-6) << run.out;
}

TEST(InstalledCtl, WatchCsvPrintsAHeaderAndThreeRows) {
  const ProgramRun run = RunInstalled({QStringLiteral("watch"), QStringLiteral("--csv"),
                                       QStringLiteral("--count"), QStringLiteral("3"),
                                       QStringLiteral("--serial"), QStringLiteral("QTX10B20981")});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  // trimmed() drops the final newline; otherwise split would give an empty fifth element and the
  // count of 4 would fail.
  const QList<QByteArray> lines = QByteArray::fromStdString(run.out).trimmed().split('\n');
  ASSERT_EQ(lines.size(), 4) << run.out;
  EXPECT_EQ(lines[0].toStdString(),
            "utc,fix_type,satellites_used,satellites_with_signal,cno_avg_dbhz,antenna_ok,signal_ok,"
            "lat_deg,lon_deg,alt_msl_m,drift_ns_per_s,time_accuracy_ns,clock_bias_ns");
  // Thirteen columns need twelve commas. Only the number of fields is checked, so a row with an
  // empty field still passes.
  for (int i = 1; i < 4; ++i) EXPECT_EQ(lines[i].count(','), 12) << lines[i].toStdString();
}

TEST(InstalledCtl, SeveralDevicesWithoutSerialExit2ListingThem) {
  const ProgramRun run = RunInstalled({QStringLiteral("show")});
  EXPECT_EQ(run.exitCode, 2);
  // Both serial numbers must appear in the order in which list gives the devices.
  EXPECT_NE(run.err.find("QTX8A10473, QTX10B20981"), std::string::npos) << run.err;
}

TEST(InstalledCtl, EveryCommandHasHelp) {
  for (const char* command :
       {"list", "show", "set", "apply", "diff", "factory-reset", "identify", "status", "watch",
        "calibrate", "simulate"}) {
    const ProgramRun run = RunInstalled({QString::fromLatin1(command), QStringLiteral("--help")});
    EXPECT_EQ(run.exitCode, 0) << command;
    // rfind with position 0 looks at the start of the text only, so the usage line has to be the
    // first thing printed.
    EXPECT_EQ(run.out.rfind(std::string("Usage: qtx-gpsdoctl ") + command, 0), 0u) << run.out;
  }
}

}  // namespace
}  // namespace qtx::testing
