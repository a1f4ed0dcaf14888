// The service against the simulated bus in virtual time: what the devices receive, the links,
// unplugging, late devices, a reader that never reads.
#include "serve_service.h"

#include <QTemporaryDir>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <fstream>
#include <sstream>

#include "demo_family.h"
#include "device_identity.h"
#include "device_lock.h"
#include "replay_options.h"
#include "settings_profile.h"
#include "sim_bus.h"
#include "sim_clock.h"
#include "device/device_family.h"
#include "support/receiver_captures.h"
#include "support/refusing_get_feature.h"
#include "support/ubx_oracles.h"

namespace qtx::ctl {
namespace {

using Bytes = std::vector<uint8_t>;

// NAV-SAT, NAV-CLOCK and NAV-PVT at rate, as the 65-byte feature reports carry them.
std::vector<Bytes> NavRates(uint8_t rate) { return qtx::testing::NavigationRateCommands(rate); }
// The service's: the three and the two gpsd needs to date and close each epoch.
std::vector<Bytes> ServeRates(uint8_t rate) { return qtx::testing::ServeRateCommands(rate); }

// Keeps the parts in the order given. The tests compare the result with the whole list of received
// reports, so a missing, extra or reordered command fails them.
std::vector<Bytes> Join(std::initializer_list<std::vector<Bytes>> parts) {
  std::vector<Bytes> all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// Linux gives both sizes in pages, hence the multiplication by the page size. If the file cannot
// be opened the values stay 0 and so does the result.
std::size_t ResidentBytes() {
  std::ifstream statm("/proc/self/statm");
  std::size_t total = 0, resident = 0;
  statm >> total >> resident;
  return resident * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
}

// Nothing happens in these tests until RunFor moves the virtual clock and ticks the service, so
// seconds of service time pass at once and the timings are exact. A test that needs other
// settings, another bus or a second service builds it from the same clock and temporary folder.
class ServeServiceTest : public ::testing::Test {
 protected:
  // The same start as the service's own clock in StartService, here in milliseconds, so times
  // reported by the receivers and by the service can be compared.
  sim::DemoFamily AddFamily() { return sim::AddDemoFamily(bus_, {1'709'802'300'000, 0}); }

  // For tests that need a running service. The assertion leaves only this helper, not the test
  // that called it; tests that expect a refusal call StartService and check its result.
  void Start(ServeSettings settings = {}) {
    ASSERT_TRUE(StartService(settings)) << err_.str();
  }
  bool StartService(ServeSettings settings = {}) {
    // Keeps links and locks inside the temporary folder unless the test names a folder itself.
    if (settings.defaultLinkFolder.empty()) settings.defaultLinkFolder = Folder();
    // Wall clock derived from the virtual one: with 4000 ms on the clock it reads 1709802304.0.
    service_ = std::make_unique<ServeService>(context_, settings, [this] {
      return 1'709'802'300.0 + static_cast<double>(clock_.NowMs()) / 1000.0;
    });
    // The service is stored before it starts, so a test can still ask for its metrics and count
    // after a failed start.
    return service_->Start();
  }

  // Ticks every 10 ms, as the event loop does.
  void RunFor(int64_t milliseconds, const std::function<void()>& eachTick = {}) {
    // Whole steps only: 25 would give three ticks and move the clock by 30 ms.
    for (int64_t t = 0; t < milliseconds; t += 10) {
      clock_.Advance(10);
      // Called after the clock has moved and before the service looks, so bytes injected here are
      // waiting when the tick begins.
      if (eachTick) eachTick();
      service_->Tick();
    }
  }

  std::string Folder() const { return dir_.filePath(QStringLiteral("links")).toStdString(); }
  // Serves serial alone on the link gps0, with its lock in the test's folder.
  ServeSettings StartOnOneLink(const std::string& serial) {
    // The settings are handed back so that a test can start a second service on the same link and
    // lock folder.
    ServeSettings settings;
    settings.serial = serial;
    settings.ptyPath = dir_.filePath(QStringLiteral("gps0")).toStdString();
    settings.lockFolder = dir_.filePath(QStringLiteral("locks")).toStdString();
    Start(settings);
    return settings;
  }
  // What a second service in this process runs against: the same bus, its own error stream.
  CtlContext SecondContext(std::ostringstream& err) {
    return CtlContext{bus_, clock_, [this] { return clock_.NowMs(); }, out_, err, true};
  }
  // Joins the serial as it is, without escaping, so it fits only serials that are already plain
  // file names.
  std::string LinkOf(const std::string& serial) const { return Folder() + "/" + serial; }
  serve::DeviceMetrics MetricsOf(const std::string& serial) const {
    const ServedDevice* device = service_->Find(serial);
    EXPECT_NE(device, nullptr) << serial;
    // An unknown serial has been recorded as a failure above; the empty metrics let the test run
    // on without a null pointer.
    return device ? device->Metrics() : serve::DeviceMetrics{};
  }

  // The order of these members matters: the bus is built on the clock and the context on both.
  // Destruction runs backwards, so the service goes first, while the bus, the streams and the
  // folder still exist.
  sim::VirtualClock clock_;
  sim::SimBus bus_{clock_};
  std::ostringstream out_;
  std::ostringstream err_;
  CtlContext context_{bus_, clock_, [this] { return clock_.NowMs(); }, out_, err_, true};
  QTemporaryDir dir_;
  std::unique_ptr<ServeService> service_;
};

TEST_F(ServeServiceTest, AttachingSwitchesTheNavigationMessagesOnAsLoadingDoes) {
  const sim::DemoFamily family = AddFamily();
  Start();
  // The whole list is compared, so this also shows that attaching without a profile sends no other
  // command.
  EXPECT_EQ(family.twoOutputs->ReceivedReports(), ServeRates(10));
  EXPECT_EQ(family.singleOutput->ReceivedReports(), ServeRates(10));
  EXPECT_TRUE(std::filesystem::is_symlink(LinkOf("QTX8A10473")));
  EXPECT_TRUE(std::filesystem::is_symlink(LinkOf("QTX10B20981")));
}

TEST_F(ServeServiceTest, AMissedEpochSwitchesThemOnAgainWithinTheNextEpoch) {
  const sim::DemoFamily family = AddFamily();
  Start();
  RunFor(20'000);
  // The one counted is that of attaching.
  EXPECT_EQ(service_->Find("QTX8A10473")->NavigationSwitchOns(), 1) << "no renewal while they flow";

  // Another program switches them off through a handle of its own, 0.9 s after the last epoch.
  const Handle other = bus_.Open(bus_.PathOf(*family.twoOutputs), false);
  // Cleared before the other program writes, so the list will hold its commands first and the
  // service's answer after them.
  family.twoOutputs->ClearReceivedReports();
  for (const Bytes& report : NavRates(0)) bus_.SetFeature(other, report);
  bus_.Close(other);
  // 1.3 s after the last epoch, the next one is 0.3 s late, which is less than half an epoch.
  // After the further 300 ms it is 0.6 s late, and the commands must have gone out.
  RunFor(400);
  EXPECT_EQ(family.twoOutputs->ReceivedReports(), NavRates(0)) << "the next epoch is not yet late";
  RunFor(300);
  EXPECT_EQ(family.twoOutputs->ReceivedReports(), Join({NavRates(0), ServeRates(10)}))
      << "half an epoch after the missed one";
  // Taken after the renewal, so the comparison below counts only frames that came once the
  // messages were on again.
  const uint64_t frames = MetricsOf("QTX8A10473").ubxFrames;
  RunFor(1'000);
  EXPECT_GT(MetricsOf("QTX8A10473").ubxFrames, frames) << "the stream is back";
}

TEST_F(ServeServiceTest, StopSendsTheWindowsShutDownClosesAndRemovesTheLinks) {
  const sim::DemoFamily family = AddFamily();
  Start();
  RunFor(1'000);
  service_->Stop();
  // Stopping switches off all the messages the service switched on, the two extra ones for gpsd
  // included, and nothing was sent in the second between.
  EXPECT_EQ(family.twoOutputs->ReceivedReports(), Join({ServeRates(10), ServeRates(0)}));
  EXPECT_EQ(family.singleOutput->ReceivedReports(), Join({ServeRates(10), ServeRates(0)}));
  EXPECT_TRUE(bus_.AllHandlesClosedOnce());
  // is_symlink looks at the link itself, so a link left behind would be found even though its
  // terminal is gone.
  EXPECT_FALSE(std::filesystem::is_symlink(LinkOf("QTX8A10473")));
  EXPECT_FALSE(std::filesystem::is_symlink(LinkOf("QTX10B20981")));
}

TEST_F(ServeServiceTest, UnpluggingKeepsTheLinkOnTheSameTerminalAndTheStreamResumes) {
  const sim::DemoFamily family = AddFamily();
  Start();
  RunFor(4'000);
  // A client that has the terminal open must not have to open it again, so this target has to stay
  // the same through the unplugging and after it.
  const auto target = std::filesystem::read_symlink(LinkOf("QTX8A10473"));
  EXPECT_TRUE(MetricsOf("QTX8A10473").up);

  bus_.Unplug(*family.twoOutputs);
  RunFor(3'000);
  EXPECT_EQ(std::filesystem::read_symlink(LinkOf("QTX8A10473")), target);
  // The device stays known to the service while it is unplugged; otherwise the lookup itself would
  // fail here.
  const serve::DeviceMetrics gone = MetricsOf("QTX8A10473");
  EXPECT_FALSE(gone.up);
  EXPECT_FALSE(gone.fixType.has_value()) << "no stale readings of a device that is gone";
  const uint64_t frames = gone.ubxFrames;

  // Drops the commands of the first attach, so that the list shows what the second one sends.
  family.twoOutputs->ClearReceivedReports();
  bus_.Plug(*family.twoOutputs);
  // Finding the device again and attaching it must both fit in these 1.1 s.
  RunFor(1'100);
  EXPECT_TRUE(MetricsOf("QTX8A10473").up);
  EXPECT_EQ(family.twoOutputs->ReceivedReports(), ServeRates(10)) << "a powered-up receiver starts silent";
  RunFor(4'000);
  EXPECT_GT(MetricsOf("QTX8A10473").ubxFrames, frames);
  EXPECT_EQ(MetricsOf("QTX8A10473").fixType, 3);
  EXPECT_EQ(std::filesystem::read_symlink(LinkOf("QTX8A10473")), target);
}

TEST_F(ServeServiceTest, DevicesPluggedInLaterArePickedUpEachWithItsOwnTerminal) {
  // Starting with nothing on the bus is no error: the service runs and waits.
  Start();
  RunFor(500);
  EXPECT_EQ(service_->ServedCount(), 0u);
  AddFamily();
  RunFor(1'000);
  ASSERT_EQ(service_->ServedCount(), 2u);
  EXPECT_TRUE(service_->Find("QTX8A10473")->Attached());
  EXPECT_TRUE(service_->Find("QTX10B20981")->Attached());
  // Two devices on one terminal would mix their streams for the reader.
  EXPECT_NE(service_->Find("QTX8A10473")->Bridge().TerminalPath(),
            service_->Find("QTX10B20981")->Bridge().TerminalPath());
}

TEST_F(ServeServiceTest, WithSerialOnlyThatDeviceIsServedAndItsLinkIsThereBeforeIt) {
  ServeSettings settings;
  settings.serial = "QTX10B20981";
  settings.ptyPath = dir_.filePath(QStringLiteral("gps0")).toStdString();
  Start(settings);
  // No device has been added yet, so the terminal and its link must come from the start itself and
  // not from attaching.
  EXPECT_TRUE(std::filesystem::is_symlink(*settings.ptyPath)) << "gpsd may start first";
  const sim::DemoFamily family = AddFamily();
  RunFor(1'000);
  EXPECT_EQ(service_->ServedCount(), 1u);
  EXPECT_TRUE(service_->Find("QTX10B20981")->Attached());
  // The other device is on the same bus but must not be sent anything, not even the navigation
  // rates.
  EXPECT_TRUE(family.twoOutputs->ReceivedReports().empty());
  EXPECT_EQ(family.singleOutput->ReceivedReports(), ServeRates(10));

  // Nothing to look for while it is attached; looking again once it is gone.
  const int enumerations = bus_.EnumerationCount();
  RunFor(5'000);
  // Equal, not merely close: a single search in these 5 s would fail the test.
  EXPECT_EQ(bus_.EnumerationCount(), enumerations);
  bus_.Unplug(*family.singleOutput);
  RunFor(2'000);
  EXPECT_GT(bus_.EnumerationCount(), enumerations);
}

TEST_F(ServeServiceTest, MetricsFollowTheReceiverAndTheSettings) {
  AddFamily();
  Start();
  RunFor(4'000);
  const serve::DeviceMetrics two = MetricsOf("QTX8A10473");
  EXPECT_TRUE(two.up);
  EXPECT_EQ(two.model, "QTX-7308");
  EXPECT_EQ(two.firmware, "1.08");
  EXPECT_EQ(two.antennaOk, true);
  EXPECT_EQ(two.signalOk, true);
  EXPECT_EQ(two.fixType, 3);
  ASSERT_TRUE(two.satellitesUsed.has_value());
  // A 3D fix, type 3, takes at least four satellites.
  EXPECT_GE(*two.satellitesUsed, 4);
  EXPECT_TRUE(two.cnoAvgDbhz.has_value());
  EXPECT_TRUE(two.clockDriftNsPerS.has_value());
  EXPECT_EQ(two.out1Hz, 10'000'000.0);
  EXPECT_EQ(two.out2Hz, 25'000'000.0);
  ASSERT_TRUE(two.lastNavUnixSeconds.has_value());
  // The clock stands 4 s after its start, at 1709802304. The tolerance of just over a second
  // admits the latest epoch as well as the one before it.
  EXPECT_NEAR(*two.lastNavUnixSeconds, 1'709'802'304.0, 1.01);
  EXPECT_GE(two.ubxFrames, 3u);
  EXPECT_EQ(two.ubxChecksumErrors, 0u);
  const serve::DeviceMetrics single = MetricsOf("QTX10B20981");
  EXPECT_EQ(single.model, "QTX-7310");
  EXPECT_EQ(single.out1Hz, 10'000'000.0);
  // Absent rather than 0, which would read as an output with a frequency of zero.
  EXPECT_FALSE(single.out2Hz.has_value()) << "the single-output model has no OUT2";
}

TEST_F(ServeServiceTest, SatelliteCountsAreNumSvAndTheLatestNavSatsWhenNavSatComesLessOften) {
  // A real receiver that sends NAV-SAT every tenth epoch, the first with the seventh NAV-PVT.
  const qtx::testing::Capture capture = qtx::testing::LoadCapture("ublox-zed-f9p-hp");
  ASSERT_GE(capture.satItows.size(), 1u);
  // The steps below rely on this layout of the recording: index 6 is the seventh NAV-PVT, and the
  // first NAV-SAT belongs to the same epoch.
  ASSERT_EQ(capture.satItows[0], capture.pvts[6].itow);
  const sim::DemoFamily family = AddFamily();
  // Leaves the device that plays the recording as the only one on the bus.
  bus_.Unplug(*family.singleOutput);
  sim::ReceiverRecording recording;
  std::string reason;
  ASSERT_EQ(sim::LoadReceiverRecording(capture.path, recording, reason), sim::RecordingLoad::kLoaded)
      << reason;
  sim::PlayRecording(*family.twoOutputs, std::move(recording), sim::ReplayPace{});
  Start();
  RunFor(5'500);  // epochs up to the sixth, none with NAV-SAT
  serve::DeviceMetrics m = MetricsOf("QTX8A10473");
  // Index 4 is the fifth NAV-PVT, the latest one after 5.5 s. Four seconds later it is the ninth,
  // index 8.
  EXPECT_EQ(m.satellitesUsed, capture.pvts[4].numSv);
  // Before the first NAV-SAT the count is unknown, which must not be shown as 0.
  EXPECT_FALSE(m.satellitesWithSignal.has_value());
  RunFor(4'000);  // the seventh, with NAV-SAT, and two after it without
  m = MetricsOf("QTX8A10473");
  // This count follows each NAV-PVT, while the one with signal keeps the value of the seventh
  // epoch until another NAV-SAT comes.
  EXPECT_EQ(m.satellitesUsed, capture.pvts[8].numSv);
  // gpsd's SKY of that NAV-SAT: its used satellites with a signal above the horizon.
  EXPECT_EQ(m.satellitesWithSignal, std::optional<uint8_t>(15));
  // Ties the 15 expected above to the data stored with the recording, so a changed recording shows
  // up here.
  EXPECT_EQ(capture.skySignalCount.at("2019-04-22T21:19:26.000Z"), 15);
}

TEST_F(ServeServiceTest, WhatGpsdWritesToTheTerminalNeverReachesTheDevice) {
  const sim::DemoFamily family = AddFamily();
  Start();
  // O_NOCTTY keeps the terminal from becoming the controlling terminal of the test, and O_NONBLOCK
  // makes a write to a full terminal fail instead of hanging.
  const int reader = ::open(LinkOf("QTX8A10473").c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  // A CFG-RST (cold start) as a configuring client would send it.
  const Bytes reset{0xB5, 0x62, 0x06, 0x04, 0x04, 0x00, 0xFF, 0xFF, 0x02, 0x00, 0x0E, 0x61};
  // 1200 bytes in all, written before the service ticks again, so they are queued together when it
  // next looks.
  for (int i = 0; i < 100; ++i) ASSERT_EQ(::write(reader, reset.data(), reset.size()), 12);
  RunFor(1'000);
  ::close(reader);
  EXPECT_EQ(family.twoOutputs->ReceivedReports(), ServeRates(10));
  uint8_t left = 0;
  // One queued byte would make this read return 1.
  EXPECT_EQ(::read(service_->Find("QTX8A10473")->Bridge().ControllerFd(), &left, 1), -1)
      << "read and thrown away, not left to pile up";
}

TEST_F(ServeServiceTest, FirmwareOfALaterMajorVersionIsNotServed) {
  // Version word 0x0200 is the 2.00 of the message below.
  sim::SimDevice& device = bus_.AddDevice(
      sim::DeviceIdentity::ForModel(family::kProductId7308, u"QTX20000001", 0x0200));
  Start();
  // Long enough for the search to come round again, which the check for a single message needs.
  RunFor(2'100);
  EXPECT_EQ(service_->ServedCount(), 0u);
  EXPECT_TRUE(device.ReceivedReports().empty());
  EXPECT_NE(err_.str().find("QTX20000001: unsupported firmware 2.00"), std::string::npos) << err_.str();
  // The first and the last occurrence are at the same place, so there is exactly one; the check
  // before this one rules out that there is none.
  EXPECT_EQ(err_.str().find("unsupported firmware"), err_.str().rfind("unsupported firmware"))
      << "said once, not at every scan";
}

TEST_F(ServeServiceTest, AReaderThatNeverReadsCostsNoMemoryAndNoDeviceReads) {
  const sim::DemoFamily family = AddFamily();
  ServeSettings settings;
  settings.serial = "QTX8A10473";
  Start(settings);
  // Held open for the whole run but not read, so the terminal fills up and stays full.
  const int reader = ::open(LinkOf("QTX8A10473").c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  // Besides its NAV messages the receiver sends 50 kB/s, most of what the reports can carry.
  const Bytes burst(500, 0x55);
  // RunFor calls this every 10 ms: 500 bytes a hundred times a second are the 50 kB/s. The filler
  // holds no 0xB5, the byte a UBX frame starts with, so it forms no frames of its own.
  const auto feed = [&] { family.twoOutputs->InjectReceiverBytes(burst); };
  // Five seconds to fill the terminal and let buffers reach their working size, so that the memory
  // measured next is a steady level and later growth would mean kept bytes.
  RunFor(5'000, feed);
  const std::size_t residentBefore = ResidentBytes();
  const uint64_t framesBefore = MetricsOf("QTX8A10473").ubxFrames;
  RunFor(60'000, feed);
  const std::size_t residentAfter = ResidentBytes();
  ::close(reader);

  const serve::DeviceMetrics metrics = MetricsOf("QTX8A10473");
  const serve::PtyBridge& bridge = service_->Find("QTX8A10473")->Bridge();
  // 60 s at 50 kB/s are 3,000,000 bytes, besides those of the first 5 s. The bound leaves room for
  // what the terminal took.
  EXPECT_GT(metrics.bridgeDroppedBytes, 2'000'000u) << "almost all of 3 MB";
  EXPECT_EQ(metrics.bridgeDroppedBytes, bridge.DroppedBytes());
  EXPECT_LT(bridge.WrittenBytes(), 256u * 1024u) << "only what the terminal holds";
  EXPECT_EQ(family.twoOutputs->ReportsLost(), 0u) << "every input report was read";
  EXPECT_EQ(family.twoOutputs->ReceiverMessagesDropped(), 0u);
  // Three NAV messages an epoch; 59 instead of 60 allows for an epoch cut by the edge of the
  // measured time.
  EXPECT_GE(metrics.ubxFrames - framesBefore, 3u * 59u) << "every NAV message of 60 epochs parsed";
#if !defined(__SANITIZE_ADDRESS__)
  // AddressSanitizer keeps freed memory in quarantine, so only a plain build can tell.
  EXPECT_LT(residentAfter, residentBefore + 1024 * 1024) << "the dropped bytes were not kept";
#else
  // These values are compared only in the other branch, and the casts keep the compiler from
  // warning about them here.
  static_cast<void>(residentBefore);
  static_cast<void>(residentAfter);
#endif
}

// Links that a killed service left name terminal numbers the kernel hands out again: at
// start those no running service keeps are removed; the link another service keeps (whatever
// its name), and anything that is not a link to a terminal, stay.
TEST_F(ServeServiceTest, StaleLinksOfAServiceThatDiedAreRemovedAtStart) {
  std::filesystem::create_directories(Folder());
  // The serial has neither a device nor a lock, so nothing speaks for keeping this link.
  std::filesystem::create_symlink("/dev/pts/999", LinkOf("QTXDEAD"));
  std::filesystem::create_symlink("/dev/pts/998", LinkOf("gps0"));
  // Points to something other than a terminal, so it cannot be a link that a service made.
  std::filesystem::create_symlink("/etc/hostname", LinkOf("notes"));
  std::string error;
  bool held = false;
  // Stands for a running service: the lock is held as long as the pointer lives, here to the end
  // of the test. It lies in the locks folder under the link folder, where the service started
  // below looks.
  const auto live = serve::DeviceLock::Acquire(Folder() + "/locks", "QTXLIVE", error, held);
  ASSERT_NE(live, nullptr) << error;
  ASSERT_TRUE(live->Describe(LinkOf("gps0")));  // as a service with --serial QTXLIVE --pty gps0 does
  // Holds its lock but does not call Describe, so no link is on record for it.
  const auto silent = serve::DeviceLock::Acquire(Folder() + "/locks", "QTXDEAD2", error, held);
  ASSERT_NE(silent, nullptr) << error;
  std::filesystem::create_symlink("/dev/pts/997", LinkOf("QTXDEAD2"));
  Start();
  // symlink_status examines the link itself. Plain exists follows it and would report false for a
  // dangling link that is still there.
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(LinkOf("QTXDEAD"))));
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(LinkOf("QTXDEAD2"))))
      << "a lock that names no link keeps none";
  EXPECT_EQ(std::filesystem::read_symlink(LinkOf("gps0")), "/dev/pts/998");
  EXPECT_EQ(std::filesystem::read_symlink(LinkOf("notes")), "/etc/hostname");
  EXPECT_NE(err_.str().find("QTXDEAD: removed the stale link to /dev/pts/999"), std::string::npos) << err_.str();
}

TEST_F(ServeServiceTest, AStaleLinkOfTheServedDeviceNowNamesItsOwnTerminal) {
  std::filesystem::create_directories(Folder());
  // Left in place, this link would lead a reader to a terminal that is not the device's. The start
  // must replace it and not fail because the name is taken.
  std::filesystem::create_symlink("/dev/pts/999", LinkOf("QTX8A10473"));
  AddFamily();
  Start();
  EXPECT_EQ(std::filesystem::read_symlink(LinkOf("QTX8A10473")).string(),
            service_->Find("QTX8A10473")->Bridge().TerminalPath());
}

TEST_F(ServeServiceTest, ASecondServiceOfTheSameDeviceRefusesAndLeavesTheFirstAlone) {
  AddFamily();
  const ServeSettings settings = StartOnOneLink("QTX8A10473");
  // Noted before the second service starts, to show at the end that the link still leads to the
  // same terminal.
  const std::string terminal = service_->Find("QTX8A10473")->Bridge().TerminalPath();

  std::ostringstream secondErr;
  CtlContext second = SecondContext(secondErr);
  ServeService other(second, settings, [] { return 0.0; });
  EXPECT_FALSE(other.Start());
  // Both services run in this process, so the PID named is the test's own. The lock therefore has
  // to shut out a second holder in the same process too.
  EXPECT_NE(secondErr.str().find("QTX8A10473: another qtx-gpsdoctl serve (PID " + std::to_string(::getpid()) +
                                 ") serves this device; not serving it twice"),
            std::string::npos)
      << secondErr.str();
  // Stopping a service whose start was refused must not remove a link it did not make.
  other.Stop();
  EXPECT_EQ(std::filesystem::read_symlink(*settings.ptyPath).string(), terminal);
}

// Serving every device, one that another service holds is left alone: not opened, nothing
// sent, and shown as served elsewhere.
TEST_F(ServeServiceTest, ADeviceAnotherServiceHoldsIsLeftAlone) {
  const sim::DemoFamily family = AddFamily();
  std::string error;
  bool held = false;
  // Taken before the service starts, so it already finds the device held at its first search.
  auto other = serve::DeviceLock::Acquire(Folder() + "/locks", "QTX8A10473", error, held);
  ASSERT_NE(other, nullptr) << error;
  Start();
  RunFor(2'000);
  // The device is not among the served ones, so its entry has to be looked up in the list of all
  // metrics below, where it does appear.
  EXPECT_EQ(service_->Find("QTX8A10473"), nullptr);
  EXPECT_TRUE(family.twoOutputs->ReceivedReports().empty());
  EXPECT_TRUE(service_->Find("QTX10B20981")->Attached());
  const std::vector<serve::DeviceMetrics> metrics = service_->Metrics();
  const auto it = std::find_if(metrics.begin(), metrics.end(),
                               [](const serve::DeviceMetrics& m) { return m.serial == "QTX8A10473"; });
  ASSERT_NE(it, metrics.end());
  EXPECT_EQ(it->downReason, "served_elsewhere");
  // Letting go of the lock is all it takes: the device was on the bus all along, and a later
  // search has to try the lock again.
  other.reset();
  RunFor(1'100);
  // The null check comes first, so a device that was not taken over fails the test instead of
  // crashing it.
  EXPECT_TRUE(service_->Find("QTX8A10473") != nullptr && service_->Find("QTX8A10473")->Attached())
      << "taken over once the other service let go";
}

TEST_F(ServeServiceTest, ASecondServiceOfEveryDeviceRefusesToStart) {
  AddFamily();
  Start();
  std::ostringstream secondErr;
  CtlContext second = SecondContext(secondErr);
  ServeSettings settings;
  // The same link folder, and so the same locks as the first service.
  settings.defaultLinkFolder = Folder();
  ServeService other(second, settings, [] { return 0.0; });
  // With even one device free the start succeeds, as in the test with a single held device. Here
  // both are held and nothing is left to serve.
  EXPECT_FALSE(other.Start());
  EXPECT_NE(secondErr.str().find("every device found is served by another qtx-gpsdoctl serve; not starting a second"),
            std::string::npos)
      << secondErr.str();
  other.Stop();
  EXPECT_TRUE(std::filesystem::is_symlink(LinkOf("QTX8A10473"))) << "the first keeps its links";
  EXPECT_TRUE(std::filesystem::is_symlink(LinkOf("QTX10B20981")));
}

// Two services of two devices given the same link: the second leaves the first's link alone.
TEST_F(ServeServiceTest, ALinkAnotherServiceKeepsIsNotTakenOver) {
  AddFamily();
  const ServeSettings settings = StartOnOneLink("QTX8A10473");
  const std::string terminal = service_->Find("QTX8A10473")->Bridge().TerminalPath();

  std::ostringstream secondErr;
  CtlContext second = SecondContext(secondErr);
  ServeSettings other = settings;
  // Only the serial differs. The lock of this device is free, so the refusal must come from the
  // link.
  other.serial = "QTX10B20981";
  ServeService otherService(second, other, [] { return 0.0; });
  EXPECT_FALSE(otherService.Start());
  EXPECT_NE(secondErr.str().find("QTX10B20981: " + *settings.ptyPath + " is kept by another qtx-gpsdoctl serve (PID " +
                                 std::to_string(::getpid()) + "); not taking it over"),
            std::string::npos)
      << secondErr.str();
  otherService.Stop();
  // The refused service has been stopped by now, and neither its start nor its stop may have
  // touched the link.
  EXPECT_EQ(std::filesystem::read_symlink(*settings.ptyPath).string(), terminal);
}

TEST_F(ServeServiceTest, AFolderOthersMayWriteToIsRefused) {
  std::filesystem::create_directories(Folder());
  // Set explicitly, because the umask usually takes the write permission for others away when a
  // folder is created. Whoever can write here could replace a link.
  std::filesystem::permissions(Folder(), std::filesystem::perms::all);
  AddFamily();
  EXPECT_FALSE(StartService());
  EXPECT_NE(err_.str().find("refusing the link folder " + Folder() + ": it must be owned by this user and writable by nobody else"),
            std::string::npos)
      << err_.str();
  // The refusal concerns the folder, so it holds for both devices and not for one alone.
  EXPECT_EQ(service_->ServedCount(), 0u);
}

// A device found at start that cannot get its link fails the start (systemd restarts or
// reports it); while running, its qtx_gpsdo_up is 0 with the reason.
TEST_F(ServeServiceTest, ADeviceThatCannotBeBridgedFailsTheStartAndShowsWhy) {
  std::filesystem::create_directories(Folder());
  // The temporary stream closes at the end of this statement, so the file is in place before the
  // start. A regular file may be somebody's data and is not replaced.
  std::ofstream(LinkOf("QTX8A10473")) << "not a link";
  AddFamily();
  EXPECT_FALSE(StartService());
  EXPECT_NE(err_.str().find("QTX8A10473: " + LinkOf("QTX8A10473") + " exists and is not a symlink"), std::string::npos)
      << err_.str();
  const std::vector<serve::DeviceMetrics> metrics = service_->Metrics();
  const auto it = std::find_if(metrics.begin(), metrics.end(),
                               [](const serve::DeviceMetrics& m) { return m.serial == "QTX8A10473"; });
  ASSERT_NE(it, metrics.end());
  EXPECT_FALSE(it->up);
  EXPECT_EQ(it->downReason, "no_link");
  // The failed start does not undo what worked: the other device is attached and can be asked
  // about.
  EXPECT_TRUE(service_->Find("QTX10B20981")->Attached()) << "the other device is served";
}

TEST_F(ServeServiceTest, AnUnpluggedDeviceIsDownWithItsReason) {
  const sim::DemoFamily family = AddFamily();
  Start();
  RunFor(500);
  bus_.Unplug(*family.twoOutputs);
  RunFor(500);
  const std::vector<serve::DeviceMetrics> metrics = service_->Metrics();
  for (const serve::DeviceMetrics& m : metrics) {
    // Covers both devices: the unplugged one gives its reason, the attached one an empty string.
    EXPECT_EQ(m.downReason, m.serial == "QTX8A10473" ? "unplugged" : "") << m.serial;
  }
}

// A settings read that fails says why, once for a run of failures; the device is served on.
TEST_F(ServeServiceTest, AFailedSettingsReadSaysWhyOnceForARunOfFailures) {
  AddFamily();
  // Passes for the bus, but refuses to read settings until Answer is called.
  qtx::testing::RefusingGetFeature refusing(bus_, 1);
  std::ostringstream err;
  // Built on the refusing bus, so this test needs a service of its own. RunFor ticks the service
  // of the fixture, hence the separate loop below.
  CtlContext context{refusing, clock_, [this] { return clock_.NowMs(); }, out_, err, true};
  ServeSettings settings;
  settings.serial = "QTX8A10473";
  settings.defaultLinkFolder = Folder();
  settings.lockFolder = dir_.filePath(QStringLiteral("locks")).toStdString();
  ServeService service(context, settings, [this] {
    return 1'709'802'300.0 + static_cast<double>(clock_.NowMs()) / 1000.0;
  });
  ASSERT_TRUE(service.Start()) << err.str();
  const auto runFor = [&](int64_t milliseconds) {
    for (int64_t t = 0; t < milliseconds; t += 10) {
      clock_.Advance(10);
      service.Tick();
    }
  };
  const auto said = [&err] {
    const std::string line =
        "qtx-gpsdoctl serve: QTX8A10473: cannot read the settings: hid_get_feature_report: Broken pipe\n";
    std::size_t count = 0;
    // Searches on from one character after each match, so it counts every occurrence of the
    // complete line.
    for (std::size_t at = err.str().find(line); at != std::string::npos; at = err.str().find(line, at + 1))
      ++count;
    return count;
  };
  runFor(2 * kConfigRefreshMs + 100);  // the read at attach and two refreshes, all refused
  // Several reads were refused by now, but only the first one of the run may speak.
  EXPECT_EQ(said(), 1u) << err.str();
  ASSERT_NE(service.Find("QTX8A10473"), nullptr);
  EXPECT_TRUE(service.Find("QTX8A10473")->Attached());

  refusing.Answer();
  runFor(kConfigRefreshMs + 100);
  // Recovery adds no second line, and the read that now succeeds reports nothing of this kind.
  EXPECT_EQ(said(), 1u) << err.str();
}

TEST_F(ServeServiceTest, AServedSerialThatIsNotAttachedNamesTheAttachedOnes) {
  AddFamily();
  ServeSettings settings;
  settings.serial = "NOPE";
  // Waiting for an absent device counts as a successful start. The message lists the attached
  // serials so that a mistyped one is easy to spot.
  Start(settings);
  EXPECT_NE(err_.str().find("NOPE: not attached; waiting for it (attached: QTX8A10473, QTX10B20981)"), std::string::npos)
      << err_.str();
}

// Serials that a file name would confuse each get their own link, none outside the folder.
TEST_F(ServeServiceTest, HostileSerialsEachGetTheirOwnLinkInTheFolder) {
  // Among them are a serial that would climb out of the folder, an empty one, and one of 250
  // characters, which reaches 255 with .lock added.
  const std::vector<std::u16string> serials{u"QTX/1", u"QTX_1", u"..", u"-x", u"", u"A\x1b[2J", u"\u00e9t\u00e9",
                                            std::u16string(250, u'Q')};
  for (const std::u16string& serial : serials) {
    bus_.AddDevice(sim::DeviceIdentity::ForModel(family::kProductId7308, serial));
  }
  Start();
  RunFor(200);
  EXPECT_EQ(service_->ServedCount(), serials.size()) << err_.str();
  std::set<std::string> terminals;
  std::size_t links = 0;
  for (const auto& entry : std::filesystem::directory_iterator(Folder())) {
    // Skips what is not a link, such as the folder with the locks.
    if (!entry.is_symlink()) continue;
    ++links;
    terminals.insert(std::filesystem::read_symlink(entry.path()).string());
  }
  // Two serials sharing a file name would leave fewer links than serials, and the set of terminals
  // does the same check for their targets.
  EXPECT_EQ(links, serials.size());
  EXPECT_EQ(terminals.size(), serials.size());
  EXPECT_TRUE(std::filesystem::is_symlink(Folder() + "/QTX\\x2f1"));
  EXPECT_TRUE(std::filesystem::is_symlink(Folder() + "/QTX_1"));
  EXPECT_TRUE(std::filesystem::is_symlink(Folder() + "/\\x2e."));
  EXPECT_TRUE(std::filesystem::is_symlink(Folder() + "/\\x2dx"));
  EXPECT_TRUE(std::filesystem::is_symlink(Folder() + "/\\x"));
  // The temporary folder must hold the link folder and nothing else; a link that escaped through
  // ".." would be counted here.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_.path().toStdString()),
                          std::filesystem::directory_iterator{}),
            1)
      << "nothing beside the folder";
}

}  // namespace
}  // namespace qtx::ctl

namespace qtx::ctl {
namespace {

// A command as it reaches the device: the bytes given, zeros up to 65.
Bytes Command(std::initializer_list<uint8_t> leading) {
  Bytes report(leading);
  // The padding lets a test write only the leading bytes, while the comparison still covers the
  // full report.
  report.resize(65, 0);
  return report;
}

// --enforce: the profile given at every attach and whenever the device reports other settings.
TEST_F(ServeServiceTest, AnEnforcedProfileIsGivenAgainAfterAChangeAndAfterAReplug) {
  const sim::DemoFamily family = AddFamily();
  ServeSettings settings;
  settings.serial = "QTX8A10473";
  // std::get throws if the text does not parse as a profile, so a mistake in it cannot pass as a
  // profile that is not enforced.
  settings.enforce = std::get<SettingsProfile>(ParseSettingsProfile(
      R"({"model":"QTX-7308","out1":"10000000.5","out1_exact":"10000000.5","fll":true})"));
  Start(settings);
  const Bytes out1 = Command({0x00, 0x06, 0x00, 0x00, 0x00, 0x80, 0x80, 0x96, 0x98});
  const Bytes fllOn = Command({0x00, 0x0B, 0x01});
  // The profile goes out before the navigation messages are switched on.
  EXPECT_EQ(family.twoOutputs->ReceivedReports(), Join({{out1, fllOn}, ServeRates(10)}));
  // The message names only the settings that differ, each with its old and new value.
  EXPECT_NE(err_.str().find("QTX8A10473: the profile given again (out1: 10000000 Hz -> "
                            "10000000.5, fll: off -> on)"),
            std::string::npos)
      << err_.str();

  // Another program switches FLL off: within 2 s the whole profile goes out again.
  RunFor(1'000);
  family.twoOutputs->ClearReceivedReports();
  // Changed inside the simulated device and not by a command, so the list of received reports
  // stays empty until the service reacts.
  family.twoOutputs->Settings().fllMode = false;
  RunFor(1'500);
  // Only FLL differs, yet the output is sent again too. The navigation rates are not, since the
  // stream was not interrupted.
  EXPECT_EQ(family.twoOutputs->ReceivedReports(), (std::vector<Bytes>{out1, fllOn}));
  EXPECT_TRUE(family.twoOutputs->Settings().fllMode);
  EXPECT_NE(err_.str().find("the profile given again (fll: off -> on)"), std::string::npos);

  // Unplugged, reset elsewhere, plugged in again.
  bus_.Unplug(*family.twoOutputs);
  RunFor(1'000);
  // Back to default settings while it is off the bus, so the service can learn of it only by
  // reading them at the next attach.
  family.twoOutputs->Settings() = sim::DeviceSettings{};
  family.twoOutputs->ClearReceivedReports();
  bus_.Plug(*family.twoOutputs);
  RunFor(1'100);
  EXPECT_EQ(family.twoOutputs->ReceivedReports(), Join({{out1, fllOn}, ServeRates(10)}));
  // The first word is the fraction of a hertz in units of 2 to the power of -32: 0x80000000 is one
  // half, which with 10,000,000 makes the 10000000.5 of the profile.
  EXPECT_EQ(family.twoOutputs->Settings().out1, (sim::FrequencyWords{0x80000000, 10'000'000}));
}

TEST_F(ServeServiceTest, AProfileThatDoesNotSuitTheDeviceIsNotEnforcedAndSaidOnce) {
  const sim::DemoFamily family = AddFamily();
  ServeSettings settings;
  settings.serial = "QTX10B20981";
  // Written for the two-output model, while the serial above belongs to the single-output one.
  settings.enforce =
      std::get<SettingsProfile>(ParseSettingsProfile(R"({"model":"QTX-7308","fll":true})"));
  Start(settings);
  // Time for the settings to be read again several times, each a chance to repeat the refusal.
  RunFor(5'000);
  // An unsuitable profile does not keep the device from being served: it gets its navigation rates
  // and no command from the profile.
  EXPECT_EQ(family.singleOutput->ReceivedReports(), ServeRates(10));
  const std::string said = err_.str();
  const std::string refusal =
      "the profile is not enforced: the profile is for a QTX-7308, this device is a QTX-7310";
  EXPECT_NE(said.find(refusal), std::string::npos) << said;
  EXPECT_EQ(said.find(refusal), said.rfind(refusal));
}

}  // namespace
}  // namespace qtx::ctl
