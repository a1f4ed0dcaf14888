// qtx-gpsdoctl calibrate against a simulated receiver on virtual time, with the host clock and
// its synchronisation behind the command's seams: the delay it measures, the lines it prints,
// and the refusal when the host clock is not synchronised.
#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>

#include "calibration_report.h"
#include "ctl_run.h"
#include "demo_family.h"
#include "exit_codes.h"
#include "host_clock_sync.h"

namespace qtx::ctl::testing {
namespace {

// The simulated receiver's start time and the base of the host clock in HostClockLate are this one
// value, so the two clocks differ only by the latency a test puts in.
constexpr int64_t kUtcAtStartMs = 1797751330000;  // 2026-12-20T07:22:10Z

// Gives the runner a receiver that already has its fix at power-up, with UTC starting at
// kUtcAtStartMs. The reference is to a device on ctl's bus, so use it only while ctl lives.
sim::SimDevice& AddFixedDevice(CtlRunner& ctl) {
  sim::DemoFamilyOptions options;
  options.fixAtPowerUp = true;
  options.utcAtStartMs = kUtcAtStartMs;
  const sim::DemoFamily family = sim::AddDemoFamily(ctl.Bus(), options);
  // The tests here name no serial, so the single-output unit is taken off the bus and the
  // two-output one is left for the command to find.
  ctl.Bus().Unplug(*family.singleOutput);
  return *family.twoOutputs;
}

// A host clock latencyNs ahead of the simulated receiver's UTC: each solution seems to arrive
// that much after its epoch.
void HostClockLate(CtlRunner& ctl, int64_t latencyNs) {
  // Computed anew at each call, because virtual time moves on while the command runs. With 1000 ms
  // on the virtual clock and a latency of 41,250,000 ns it returns 1797751331041250000. The lambda
  // holds ctl by reference, latencyNs by value.
  ctl.realtimeNs = [&ctl, latencyNs] { return (kUtcAtStartMs + ctl.Clock().NowMs()) * 1'000'000 + latencyNs; };
}

TEST(CalibrateCommand, RefusesWithExitFiveWhenTheHostClockIsNotSynchronisedAndSendsNothing) {
  CtlRunner ctl;
  sim::SimDevice& device = AddFixedDevice(ctl);
  // The runner starts with simulated true, and then the clock check is skipped, so without this
  // line the refusal could not be reached.
  ctl.simulated = false;
  // A returned text means unsynchronised and is repeated after the colon in the message. An empty
  // optional, which is the runner's default, means synchronised.
  ctl.clockUnsynchronisedReason = [] { return std::optional<std::string>("the kernel marks it unsynchronised"); };
  const CtlResult result = ctl.Run({"calibrate", "--duration", "5"});
  EXPECT_EQ(result.exitCode, kExitUnsynchronised);
  EXPECT_NE(result.err.find("the host clock is not synchronised: the kernel marks it unsynchronised"),
            std::string::npos)
      << result.err;
  EXPECT_EQ(result.out, "");
  EXPECT_TRUE(device.ReceivedReports().empty()) << "the device was opened";
}

// Leaves clockUnsynchronisedReason at the runner's default, so the check is made and passes, and
// the run goes on to measure.
TEST(CalibrateCommand, MeasuresTheDelayAgainstASynchronisedHostClockAndPrintsTheLines) {
  CtlRunner ctl;
  AddFixedDevice(ctl);
  ctl.simulated = false;
  // 41,250,000 ns is 0.04125 s, the lower bound expected of the median below.
  HostClockLate(ctl, 41'250'000);
  const CtlResult result = ctl.Run({"calibrate", "--duration", "10", "--json", "--ntp-shm", "3",
                                    "--chrony-sock", "/run/chrony.gps.sock"});
  ASSERT_EQ(result.exitCode, kExitOk) << result.err;
  const QJsonObject json = QJsonDocument::fromJson(QByteArray::fromStdString(result.out)).object();
  EXPECT_EQ(json["serial"].toString(), QStringLiteral("QTX8A10473"));
  // A floor and not an exact count, so the case does not depend on how the ten seconds line up
  // with the receiver's epochs.
  EXPECT_GE(json["epochs"].toInt(), 8);
  // The virtual reads see a solution within a read of its emission.
  const double median = json["delay_median_s"].toDouble();
  // Reading can only add to the injected latency, so that latency is the floor. The 21 ms on top
  // allow for the read, which puts the accepted range at 0.04125 up to, but not including,
  // 0.06225.
  EXPECT_GE(median, 0.04125);
  EXPECT_LT(median, 0.04125 + 0.021);
  // The exact median depends on when the reads fall, so the expected text is formed from the
  // reported median. A median of 0.04125 would give 0.041250 in all four lines.
  const QString offset = QString::fromStdString(OffsetText(median));
  EXPECT_EQ(json["chrony_sock_line"].toString(), "refclock SOCK /run/chrony.gps.sock refid GPS offset " + offset);
  EXPECT_EQ(json["chrony_shm_line"].toString(), "refclock SHM 3 refid GPS offset " + offset);
  EXPECT_EQ(json["ntpd_server_line"].toString(), QStringLiteral("server 127.127.28.3 minpoll 4 maxpoll 4"));
  EXPECT_EQ(json["ntpd_fudge_line"].toString(), "fudge 127.127.28.3 time1 " + offset + " refid GPS");
}

// The callback would report an unsynchronised clock if it were called. With simulated left at true
// the command must succeed without asking.
TEST(CalibrateCommand, UnderTheSimulationTheClockIsNotChecked) {
  CtlRunner ctl;
  AddFixedDevice(ctl);
  bool asked = false;
  ctl.clockUnsynchronisedReason = [&asked] {
    asked = true;
    return std::optional<std::string>("unsynchronised");
  };
  HostClockLate(ctl, 40'000'000);
  const CtlResult result = ctl.Run({"calibrate", "--duration", "5"});
  EXPECT_EQ(result.exitCode, kExitOk) << result.err;
  EXPECT_FALSE(asked);
  // Only the start of the offset is fixed: 40 ms plus the read allowance used above stays under
  // 0.061, so the text begins 0.0. With no --chrony-sock given, the socket path carries the
  // serial.
  EXPECT_NE(result.out.find("\n  refclock SOCK /run/chrony.QTX8A10473.sock refid GPS offset 0.0"), std::string::npos)
      << result.out;
}

// The device is there but has no fix, so the command waits out its duration and names it in the
// message. Three seconds is the shortest duration the command accepts.
TEST(CalibrateCommand, NoValidTimeIsATimeout) {
  CtlRunner ctl;
  sim::DemoFamilyOptions options;
  options.fixAtPowerUp = false;
  options.utcAtStartMs = kUtcAtStartMs;
  const sim::DemoFamily family = sim::AddDemoFamily(ctl.Bus(), options);
  ctl.Bus().Unplug(*family.singleOutput);
  const CtlResult result = ctl.Run({"calibrate", "--duration", "3"});
  EXPECT_EQ(result.exitCode, kExitTimeout) << result.out;
  EXPECT_NE(result.err.find("NAV-PVT with a valid, fully resolved time in 3 s"), std::string::npos) << result.err;
}

// The name becomes part of the test's name, so it may hold only letters, digits and underscores.
// The message is searched for within the error text and may be just a part of it.
struct UsageCase {
  const char* name;
  QStringList arguments;
  const char* message;
};
class CalibrateUsageTest : public ::testing::TestWithParam<UsageCase> {};

// No device is added to the bus, so the usage exit code has to come from the arguments alone.
TEST_P(CalibrateUsageTest, RefusedWithExitTwo) {
  CtlRunner ctl;
  const CtlResult result = ctl.Run(GetParam().arguments);
  EXPECT_EQ(result.exitCode, kExitUsage);
  EXPECT_NE(result.err.find(GetParam().message), std::string::npos) << result.err;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CalibrateUsageTest,
    ::testing::Values(UsageCase{"too_short", {"calibrate", "--duration", "2"}, "--duration needs whole seconds from 3 to 3600"},
                      UsageCase{"not_a_number", {"calibrate", "--duration", "1m"}, "--duration needs whole seconds"},
                      UsageCase{"bad_unit", {"calibrate", "--ntp-shm", "-1"}, "--ntp-shm needs a unit number"},
                      UsageCase{"stray", {"calibrate", "now"}, "now"}),
    [](const auto& info) { return std::string(info.param.name); });

// The values may be in any order; the expected figures are those of the sorted list.
struct StatisticsCase {
  const char* name;
  std::vector<double> values;
  double median, p10, p90;
};
class DelayStatisticsTest : public ::testing::TestWithParam<StatisticsCase> {};

// A percentile p lies at rank p × (n − 1) of the sorted values, interpolated between neighbours.
// For unsorted_odd, p10 has rank 0.4, between 0.01 and 0.02, giving 0.014, and p90 has rank 3.6,
// giving 0.046. For even, the median has rank 1.5, giving 2.5.
TEST_P(DelayStatisticsTest, InterpolatedPercentiles) {
  const std::optional<DelayStatistics> s = ComputeDelayStatistics(GetParam().values);
  // Stops the case here when there is no result, since reading through an empty optional below
  // would be undefined.
  ASSERT_TRUE(s.has_value());
  EXPECT_DOUBLE_EQ(s->median, GetParam().median);
  EXPECT_DOUBLE_EQ(s->p10, GetParam().p10);
  EXPECT_DOUBLE_EQ(s->p90, GetParam().p90);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DelayStatisticsTest,
    ::testing::Values(StatisticsCase{"one", {0.04}, 0.04, 0.04, 0.04},
                      StatisticsCase{"unsorted_odd", {0.05, 0.01, 0.03, 0.02, 0.04}, 0.03, 0.014, 0.046},
                      StatisticsCase{"eleven", {10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0}, 5, 1, 9},
                      StatisticsCase{"even", {1, 2, 3, 4}, 2.5, 1.3, 3.7}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DelayStatistics, NothingWithoutValues) { EXPECT_FALSE(ComputeDelayStatistics({}).has_value()); }

// Rounds to the nearest of six decimals, so 0.0412504 goes down and 0.0412506 goes up. A negative
// value that rounds to zero loses its sign, while -0.0015 keeps it.
TEST(OffsetTextTest, MicrosecondsAndNeverMinusZero) {
  EXPECT_EQ(OffsetText(0.0412504), "0.041250");
  EXPECT_EQ(OffsetText(0.0412506), "0.041251");
  EXPECT_EQ(OffsetText(-0.0000004), "0.000000");
  EXPECT_EQ(OffsetText(-0.0015), "-0.001500");
}

struct TrackingCase {
  const char* name;
  const char* text;
  bool synchronised;
};
class ChronyTrackingTest : public ::testing::TestWithParam<TrackingCase> {};

// Both lines have to agree. local_clock has a normal leap status but the reference 7F7F0101 and
// counts as unsynchronised, and a pending leap second still counts as synchronised. Text with
// neither line, as in not_chronyc, gives false.
TEST_P(ChronyTrackingTest, ReadsLeapStatusAndReference) {
  EXPECT_EQ(ChronyTrackingSynchronised(GetParam().text), GetParam().synchronised);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ChronyTrackingTest,
    ::testing::Values(
        TrackingCase{"server", "Reference ID    : C0A80101 (192.168.1.1)\nStratum         : 3\n"
                               "Leap status     : Normal\n", true},
        TrackingCase{"leap_pending", "Reference ID    : 47505300 (GPS)\nLeap status     : Insert second\n", true},
        TrackingCase{"unsynchronised", "Reference ID    : 00000000 ()\nStratum         : 0\n"
                                       "Leap status     : Not synchronised\n", false},
        TrackingCase{"local_clock", "Reference ID    : 7F7F0101 ()\nLeap status     : Normal\n", false},
        TrackingCase{"not_chronyc", "506 Cannot talk to daemon\n", false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qtx::ctl::testing
