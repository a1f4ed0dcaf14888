// qtx-gpsdoctl status and watch against simulated receivers on virtual time: the epoch they
// print, the message rates they switch and leave, the timeout, and a device unplugged and back.
#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <sstream>
#include <vector>

#include "ctl_run.h"
#include "demo_family.h"
#include "exit_codes.h"
#include "forwarding_hid_platform.h"
#include "device/device_family.h"
#include "gnss/nav_messages.h"

namespace qtx::ctl::testing {
namespace {

using Bytes = std::vector<uint8_t>;
using Reports = std::vector<Bytes>;

// Command 8 carrying the UBX message bytes given, zeros up to 65 bytes.
Bytes ReceiverMessage(std::initializer_list<uint8_t> ubx) {
  // Filled in place: GCC 12 warns falsely about inserting into a two-byte vector.
  Bytes report(std::max<std::size_t>(65, ubx.size() + 2), 0);
  // The command is byte 1 and the UBX bytes start at byte 2, so a 12-byte message fills bytes 2 to
  // 13 and the rest stays zero.
  report[1] = 0x08;
  std::copy(ubx.begin(), ubx.end(), report.begin() + 2);
  // The buffer is never shorter than 65 bytes, so this can only cut a message that is too long.
  report.resize(65);
  return report;
}

// A UBX CFG-MSG with a two-byte payload, class and message id, asks for the current rate of that
// one message. The length is little-endian, and neither sync bytes nor a checksum are included.
const Bytes kRatePoll = ReceiverMessage({0x06, 0x01, 0x02, 0x00, 0x01, 0x07});
Bytes Rate(uint8_t id, uint8_t rate) {
  // With eight payload bytes the same message sets the rate: class, id, then six rates, one per
  // port, of which only the first is used here. A rate of 0 switches the message off.
  return ReceiverMessage({0x06, 0x01, 0x08, 0x00, 0x01, id, rate, 0, 0, 0, 0, 0});
}

// The demo's two-output receiver, holding its fix from the start.
sim::SimDevice& AddFixedDevice(CtlRunner& ctl) {
  sim::DemoFamilyOptions options;
  // Without noise the tests can compare the position to its last digit.
  options.positionNoiseMm = 0;
  options.fixAtPowerUp = true;
  options.utcAtStartMs = 1797751330000;  // 2026-12-20T07:22:10Z
  const sim::DemoFamily family = sim::AddDemoFamily(ctl.Bus(), options);
  // One device is left on the bus, so the commands in these tests need no --serial to choose it.
  ctl.Bus().Unplug(*family.singleOutput);
  return *family.twoOutputs;
}

TEST(StatusCommand, PrintsTheReceiversPositionAndSwitchesItsMessagesOnAndOff) {
  CtlRunner ctl;
  sim::SimDevice& device = AddFixedDevice(ctl);
  const CtlResult result = ctl.Run({"status", "--json"});
  ASSERT_EQ(result.exitCode, kExitOk) << result.err;
  const QJsonObject json = QJsonDocument::fromJson(QByteArray::fromStdString(result.out)).object();
  EXPECT_NEAR(json["lat_deg"].toDouble(), 51.4778161, 1e-7);
  EXPECT_NEAR(json["lon_deg"].toDouble(), -0.0014670, 1e-7);
  EXPECT_NEAR(json["alt_msl_m"].toDouble(), 45.678, 1e-9);
  EXPECT_EQ(json["fix_type"].toInt(), 3);
  EXPECT_TRUE(json["fix_ok"].toBool());
  EXPECT_TRUE(json["antenna_ok"].toBool());
  EXPECT_GT(json["satellites_used"].toInt(), 3);
  EXPECT_TRUE(json["cno_avg_dbhz"].isDouble());
  EXPECT_TRUE(json["drift_ns_per_s"].isDouble());
  EXPECT_EQ(json["serial"].toString(), "QTX8A10473");
  // The seconds are left out because they depend on when the epoch comes. The clock starts at :10,
  // which leaves 50 s before the minute changes.
  EXPECT_EQ(json["utc"].toString().left(17), "2026-12-20T07:22:");
  // The window's rate commands on, then off again at the end, satellites first.
  EXPECT_EQ(device.ReceivedReports(),
            (Reports{kRatePoll, Rate(0x35, 10), Rate(0x22, 10), Rate(0x07, 10), Rate(0x35, 0),
                     Rate(0x22, 0), Rate(0x07, 0)}));
  // Asks the receiver itself, so the off commands must have taken effect and not just been sent.
  EXPECT_EQ(device.Receiver().MessageRate(0x01, 0x07), 0);
  EXPECT_TRUE(ctl.Bus().AllHandlesClosedOnce());
}

TEST(StatusCommand, LeavesTheMessagesOnWhenAnotherProgramHadThemOn) {
  CtlRunner ctl;
  sim::SimDevice& device = AddFixedDevice(ctl);
  // Another program (the window) switched them on.
  const Handle other = ctl.Bus().Open(ctl.Bus().PathOf(device), false);
  for (uint8_t id : {0x35, 0x22, 0x07}) ctl.Bus().SetFeature(other, Rate(id, 10));
  // Drops the three rate commands sent just above, so that the list compared below holds only what
  // status sends.
  device.ClearReceivedReports();
  const CtlResult result = ctl.Run({"status"});
  ASSERT_EQ(result.exitCode, kExitOk) << result.err;
  EXPECT_NE(result.out.find("lat_deg=51.4778161\n"), std::string::npos) << result.out;
  EXPECT_NE(result.out.find("fix=3d\n"), std::string::npos);
  // The poll asks about 0x07 alone, and its answer of a rate other than 0 is enough for status to
  // leave all three messages as they are.
  EXPECT_EQ(device.ReceivedReports(), (Reports{kRatePoll}));
  EXPECT_EQ(device.Receiver().MessageRate(0x01, 0x07), 10);
  ctl.Bus().Close(other);
}

// Passes nothing of the receiver messages on, so no answer and no epoch ever comes.
class SilentReceiver final : public sim::ForwardingHidPlatform {
 public:
  using ForwardingHidPlatform::ForwardingHidPlatform;
  bool SetFeature(Handle h, std::span<const uint8_t> r) override {
    // Reports success, so the sender sees no device error and can only wait. Other commands still
    // reach the device, and the size check comes first because r[1] needs two bytes.
    if (r.size() > 1 && r[1] == 0x08) return true;
    return Inner().SetFeature(h, r);
  }
};

TEST(StatusCommand, GivesUpAfterFiveSecondsWithoutAnEpoch) {
  CtlRunner ctl;
  AddFixedDevice(ctl);
  SilentReceiver silent(ctl.Bus());
  // The runner keeps only a pointer, so the platform has to live until Run returns.
  ctl.platform = &silent;
  const int64_t start = ctl.Clock().NowMs();
  const CtlResult result = ctl.Run({"status"});
  EXPECT_EQ(result.exitCode, kExitTimeout);
  EXPECT_NE(result.err.find("no navigation epoch within 5 s"), std::string::npos) << result.err;
  EXPECT_EQ(result.out, "");
  const int64_t waited = ctl.Clock().NowMs() - start;
  // The time is virtual and counted from before the device is opened, so the upper bound leaves 2
  // s beyond the limit for all the rest of the run.
  EXPECT_GE(waited, 5000);
  EXPECT_LT(waited, 7000);
}

TEST(WatchCommand, CsvHeaderAndOneRowPerEpoch) {
  CtlRunner ctl;
  AddFixedDevice(ctl);
  const CtlResult result = ctl.Run({"watch", "--csv", "--count", "3"});
  ASSERT_EQ(result.exitCode, kExitOk) << result.err;
  std::istringstream lines(result.out);
  std::vector<std::string> rows;
  for (std::string line; std::getline(lines, line);) rows.push_back(line);
  ASSERT_EQ(rows.size(), 4u) << result.out;
  EXPECT_EQ(rows[0],
            "utc,fix_type,satellites_used,satellites_with_signal,cno_avg_dbhz,antenna_ok,signal_ok,"
            "lat_deg,lon_deg,alt_msl_m,drift_ns_per_s,time_accuracy_ns,clock_bias_ns");
  for (std::size_t i = 1; i < rows.size(); ++i) {
    // Thirteen columns make twelve commas, so a value that is missing must still keep its place.
    EXPECT_EQ(std::count(rows[i].begin(), rows[i].end(), ','), 12) << rows[i];
    EXPECT_EQ(rows[i].rfind("2026-12-20T07:22:", 0), 0u) << rows[i];
    EXPECT_NE(rows[i].find(",3,"), std::string::npos) << rows[i];
    // The commas at both ends pin three whole neighbouring fields in the header's order. The
    // longitude is written without its trailing zero.
    EXPECT_NE(rows[i].find(",51.4778161,-0.001467,45.678,"), std::string::npos) << rows[i];
  }
}

TEST(WatchCommand, BadOptions) {
  CtlRunner ctl;
  AddFixedDevice(ctl);
  // The two output formats exclude each other, and a count must be a number of at least 1.
  EXPECT_EQ(ctl.Run({"watch", "--csv", "--json"}).exitCode, kExitUsage);
  EXPECT_EQ(ctl.Run({"watch", "--count", "0"}).exitCode, kExitUsage);
  EXPECT_EQ(ctl.Run({"watch", "--count", "x"}).exitCode, kExitUsage);
}

// Unplugs the device after a number of reads and plugs it back after the program has looked
// for it a few times; back, it may be busy (another program opened it first) for busySearches
// more searches. With receiverKeepsRates, the receiver comes back with the messages it sent
// before still on, as one powered apart from the USB connection does.
class UnplugOnce final : public sim::ForwardingHidPlatform {
 public:
  UnplugOnce(sim::SimBus& bus, sim::SimDevice& device, int readsBefore, int busySearches = 0,
             bool receiverKeepsRates = false)
      : ForwardingHidPlatform(bus),
        bus_(bus),
        device_(device),
        readsLeft_(readsBefore),
        busySearches_(busySearches),
        keepsRates_(receiverKeepsRates) {}
  bool Read(Handle h, std::span<uint8_t> b, uint32_t& n) override {
    // Counts on below zero, so the unplugging happens once: with 400, reads 1 to 399 pass and the
    // 400th finds the device gone.
    if (--readsLeft_ == 0) {
      // Must be read before the unplugging, because a receiver powered up again has its messages
      // off.
      rateBefore_ = device_.Receiver().MessageRate(0x01, 0x07);
      bus_.Unplug(device_);
    }
    return Inner().Read(h, b, n);
  }
  std::vector<std::string> PresentInterfaces() override {
    // Searches made before the unplugging, such as the one that first opens the device, do not
    // count.
    if (readsLeft_ <= 0) ++searches_;
    // The third search plugs the device in before the list is made, so that same search already
    // finds it.
    if (!bus_.IsPlugged(device_) && searches_ == 3) {
      bus_.Plug(device_);
      device_.Faults().openFails = busySearches_ > 0;
      device_.Faults().openError = EBUSY;
      for (const uint8_t id : {0x35, 0x22, 0x07}) {
        const uint8_t rate[] = {0x01, id, rateBefore_, 0, 0, 0, 0, 0};
        // Goes straight to the receiver and not through SetFeature, so it does not pass for a
        // command the program sent. It has to follow Plug, which starts the receiver with its
        // messages off.
        if (keepsRates_) device_.Receiver().HandleMessage(0x06, 0x01, rate, 0);
      }
    }
    // With busySearches 4, opening fails in searches 3 to 6 and works again from the 7th. With 0
    // the failure is never switched on.
    if (searches_ == 3 + busySearches_) device_.Faults().openFails = false;
    return Inner().PresentInterfaces();
  }

 private:
  sim::SimBus& bus_;
  sim::SimDevice& device_;
  int readsLeft_;
  int busySearches_;
  bool keepsRates_;
  uint8_t rateBefore_ = 0;
  int searches_ = 0;
};

TEST(WatchCommand, SaysSoWhenTheDeviceIsGoneAndGoesOnWhenItIsBack) {
  CtlRunner ctl;
  sim::SimDevice& device = AddFixedDevice(ctl);
  UnplugOnce unplug(ctl.Bus(), device, 400);
  ctl.platform = &unplug;
  const CtlResult result = ctl.Run({"watch", "--json", "--count", "3"});
  ASSERT_EQ(result.exitCode, kExitOk) << result.err;
  EXPECT_NE(result.err.find("device QTX8A10473 is gone"), std::string::npos) << result.err;
  EXPECT_NE(result.err.find("device QTX8A10473 is back"), std::string::npos) << result.err;
  std::istringstream lines(result.out);
  int epochs = 0;
  for (std::string line; std::getline(lines, line);) {
    EXPECT_TRUE(QJsonDocument::fromJson(QByteArray::fromStdString(line)).isObject()) << line;
    ++epochs;
  }
  // The count runs on across the gap: epochs from before and after the replug add up to three.
  EXPECT_EQ(epochs, 3);
  // Powered up again, the receiver had its messages off: watch switched them on once more, and
  // off at the end.
  const Reports& sent = device.ReceivedReports();
  EXPECT_EQ(std::count(sent.begin(), sent.end(), Rate(0x07, 10)), 2);
  EXPECT_EQ(device.Receiver().MessageRate(0x01, 0x07), 0);
}

TEST(WatchCommand, SwitchesOffAtTheEndWhatItSwitchedOnBeforeAReplug) {
  CtlRunner ctl;
  sim::SimDevice& device = AddFixedDevice(ctl);
  UnplugOnce unplug(ctl.Bus(), device, 400, 0, true);
  ctl.platform = &unplug;
  const CtlResult result = ctl.Run({"watch", "--csv", "--count", "3"});
  ASSERT_EQ(result.exitCode, kExitOk) << result.err;
  EXPECT_NE(result.err.find("device QTX8A10473 is back"), std::string::npos) << result.err;
  // The messages were flowing when it came back, yet they are watch's own: off at the end.
  const Reports& sent = device.ReceivedReports();
  // back() on an empty vector is undefined, so the test has to stop here if nothing was sent.
  ASSERT_FALSE(sent.empty());
  // Had watch judged only by the rate it found after the replug, it would have taken the messages
  // for another program's and left them on. 0x07 is the last of the three to be switched off.
  EXPECT_EQ(sent.back(), Rate(0x07, 0));
  for (const uint8_t id : {0x35, 0x22, 0x07}) EXPECT_EQ(device.Receiver().MessageRate(0x01, id), 0);
}

TEST(WatchCommand, StopsWhenInterrupted) {
  CtlRunner ctl;
  AddFixedDevice(ctl);
  int polls = 0;
  // Without --count only an interruption ends watch. It must come late enough for an epoch to be
  // printed first, or the check for a fix below fails.
  ctl.interrupted = [&polls] { return ++polls > 3000; };
  const CtlResult result = ctl.Run({"watch"});
  EXPECT_EQ(result.exitCode, kExitOk) << result.err;
  EXPECT_NE(result.out.find(" fix=3d "), std::string::npos) << result.out;
}

TEST(WatchCommand, ADeviceBackButBusySaysWhyOnceAndGoesOnWhenItOpens) {
  CtlRunner ctl;
  sim::SimDevice& device = AddFixedDevice(ctl);
  // Stands in for reading the identity of a node that cannot be opened; the message can name the
  // model and serial number only from here.
  ctl.unopenedIdentity = [](const std::string&) {
    return std::optional<HidrawIdentity>(
        HidrawIdentity{family::kVendorId, family::kProductId7308, "QTX8A10473"});
  };
  UnplugOnce replug(ctl.Bus(), device, 400, 4);
  ctl.platform = &replug;
  const CtlResult result = ctl.Run({"watch", "--count", "3"});
  ASSERT_EQ(result.exitCode, kExitOk) << result.err;
  const std::string busy =
      "qtx-gpsdoctl watch: device QTX8A10473 is back but cannot be opened: QTX-7308 found, but "
      "/dev/hidraw2 cannot be opened: Device or resource busy; still waiting\n";  // a new node
  const std::size_t at = result.err.find(busy);
  ASSERT_NE(at, std::string::npos) << result.err;
  // Four searches in a row meet the busy device, yet the message may appear only once.
  EXPECT_EQ(result.err.find(busy, at + 1), std::string::npos) << result.err;
  // The line end matters: without it the text would also match the start of the busy message.
  EXPECT_NE(result.err.find("device QTX8A10473 is back\n"), std::string::npos) << result.err;
  EXPECT_EQ(std::count(result.out.begin(), result.out.end(), '\n'), 3) << result.out;
}

// A signal that arrives while the read waits: hidraw's poll returns EINTR, the read fails.
class ReadCutBySignal final : public sim::ForwardingHidPlatform {
 public:
  ReadCutBySignal(sim::SimBus& bus, int readsBefore)
      : ForwardingHidPlatform(bus), readsLeft_(readsBefore) {}
  bool Read(Handle h, std::span<uint8_t> b, uint32_t& n) override {
    // With 2000, reads 1 to 1999 pass and each one from the 2000th on fails. The flag is set
    // before the failure is returned, so the program can learn of the signal as soon as it sees
    // the failed read.
    if (--readsLeft_ <= 0) {
      signalled = true;
      n = 0;
      return false;
    }
    return Inner().Read(h, b, n);
  }
  bool signalled = false;

 private:
  int readsLeft_;
};

TEST(WatchCommand, ASignalDuringAReadIsNoUnplug) {
  CtlRunner ctl;
  AddFixedDevice(ctl);
  ReadCutBySignal platform(ctl.Bus(), 2000);
  ctl.platform = &platform;
  ctl.interrupted = [&platform] { return platform.signalled; };
  // Gives the number of the signal, or 0 as long as none has come.
  ctl.interruption = [&platform] { return platform.signalled ? SIGTERM : 0; };
  const CtlResult result = ctl.Run({"watch"});
  EXPECT_EQ(result.exitCode, kExitOk) << result.err;
  // A failed read is also how an unplugged device shows itself, so watch must ask about the
  // interruption before it reports the device as gone. An empty error text proves that order.
  EXPECT_EQ(result.err, "");
  EXPECT_NE(result.out.find(" fix=3d "), std::string::npos) << result.out;
}

TEST(StatusCommand, ASignalBeforeTheEpochSaysSoWithTheSignalsStatus) {
  CtlRunner ctl;
  AddFixedDevice(ctl);
  SilentReceiver silent(ctl.Bus());
  ctl.platform = &silent;
  int polls = 0;
  // Interrupts long before the 5 s limit, since otherwise the run would end with the timeout's
  // message and exit code.
  ctl.interrupted = [&polls] { return ++polls > 50; };
  ctl.interruption = [] { return SIGINT; };
  const CtlResult result = ctl.Run({"status"});
  // Follows the shell's convention, 128 plus the signal number, so SIGINT gives 130. An
  // interrupted watch ends with kExitOk, but status has not delivered its one epoch.
  EXPECT_EQ(result.exitCode, 128 + SIGINT);
  EXPECT_EQ(result.err,
            "qtx-gpsdoctl status: stopped by SIGINT before a navigation epoch came\n");
}

}  // namespace
}  // namespace qtx::ctl::testing
