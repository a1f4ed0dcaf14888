// The window and the receiver service on one simulated device: while the service serves it, the
// window leaves the receiver's messages on when it closes; without one it switches them off.
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "demo_family.h"
#include "device_lock.h"
#include "serve_service.h"
#include "support/ubx_oracles.h"
#include "support/window_fixture.h"

namespace qtx::testing {
namespace {

class WindowBesideServiceTest : public WindowTest {
 protected:
  // Puts the service's locks in the folder that presence looks in, which is how the window learns
  // that a device is served. The ASSERT leaves only this helper, not the calling test.
  void StartService() {
    ctl::ServeSettings settings;
    settings.defaultLinkFolder = dir.filePath(QStringLiteral("links")).toStdString();
    settings.lockFolder = LockFolder();
    service = std::make_unique<ctl::ServeService>(context, settings, [] { return 1.7e9; });
    ASSERT_TRUE(service->Start()) << err.str();
  }

  // Takes the simulated platform but replaces its services with presence. The pointer refers to a
  // member of this fixture, so the form must not use it after the fixture's members are gone.
  void StartWindowWithPresence() {
    Platform platform = sim.Seams();
    platform.services = &presence;
    form = std::make_unique<TestableForm>(platform);
    form->Form_Load();
  }

  // Both programs on their own rhythm: the window's 10 ms tick, the service's reads.
  void RunFor(int64_t ms) {
    // The clock moves first, so both programs see the same new time in a step. Either may be
    // absent, which lets a test go on after resetting one. A length that is not a multiple of 10
    // is rounded up: 25 ms takes three steps.
    for (int64_t t = 0; t < ms; t += 10) {
      sim.clock.Advance(10);
      if (form) form->Timer_Timer();
      if (service) service->Tick();
    }
  }

  // The demo's family: receivers that navigate at 10 Hz and report once a second at rate 10.
  // The window opens the first serial of its sorted list, the single-output device's.
  sim::SimDevice& AddFamily() {
    return *sim::AddDemoFamily(sim.bus, {1'709'802'300'000, 0, true}).singleOutput;
  }
  const ctl::ServedDevice& Served() const { return *service->Find("QTX10B20981"); }
  std::string LockFolder() const { return dir.filePath(QStringLiteral("locks")).toStdString(); }

  // Declaration order matters here: presence calls LockFolder(), which reads dir, and context is
  // built from out and err. Since destruction runs backwards, service goes before the context and
  // streams it was given.
  QTemporaryDir dir;
  serve::LockedServicePresence presence{{LockFolder()}};
  std::ostringstream out;
  std::ostringstream err;
  ctl::CtlContext context{sim.bus, sim.clock, [this] { return sim.clock.NowMs(); }, out, err, true};
  std::unique_ptr<ctl::ServeService> service;
};

TEST_F(WindowBesideServiceTest, ClosingTheWindowLeavesTheServedDevicesMessagesOn) {
  sim::SimDevice& device = AddFamily();
  StartService();
  StartWindowWithPresence();
  RunFor(5'000);
  ASSERT_EQ(State().DeviceOpen, kSet);
  ASSERT_EQ(State().SettingsLoaded, kSet) << "the window would switch them off";
  ASSERT_EQ(sim.bus.OpenHandleCount(device), 3u) << "the window's two handles and the service's";
  // Drops what start-up sent, so that the comparison after closing covers the close alone.
  device.ClearReceivedReports();

  CloseWindow();
  form.reset();

  EXPECT_EQ(device.ReceivedReports(), std::vector<std::vector<uint8_t>>{}) << "no rate 0 sent";
  // Taken after the window has gone, so the growth checked below comes from a device that only the
  // service still reads.
  const uint64_t frames = Served().Metrics().ubxFrames;
  RunFor(3'000);
  EXPECT_GE(Served().Metrics().ubxFrames, frames + 9) << "three epochs of three messages";
  EXPECT_EQ(Served().NavigationSwitchOns(), 1) << "nothing to re-assert";

  // Now rate 0 is expected, which also proves that the empty list above was not due to a device
  // that records nothing.
  service->Stop();
  EXPECT_EQ(device.ReceivedReports(), ServeRateCommands(0)) << "the service's own stop";
}

TEST_F(WindowBesideServiceTest, OnceTheServiceHasStoppedTheWindowSwitchesThemOffAgain) {
  sim::SimDevice& device = AddFamily();
  StartService();
  StartWindowWithPresence();
  RunFor(3'000);
  service->Stop();
  // With the pointer empty, RunFor ticks only the window from here on.
  service.reset();
  RunFor(100);
  ASSERT_EQ(State().DeviceOpen, kSet);
  ASSERT_EQ(State().SettingsLoaded, kSet);
  EXPECT_FALSE(presence.Serves("QTX10B20981"));
  // The service's handle is gone; the two left are the window's.
  EXPECT_EQ(sim.bus.OpenHandleCount(device), 2u);
  device.ClearReceivedReports();

  CloseWindow();

  // With no lock held, closing the window sends its own rate-0 commands, the opposite of the test
  // above.
  EXPECT_EQ(device.ReceivedReports(), NavigationRateCommands(0));
}

TEST(DeviceLockTest, OneHolderAtATimeTestedWithoutTakingIt) {
  QTemporaryDir dir;
  const std::string folder = dir.filePath(QStringLiteral("run/locks")).toStdString();
  EXPECT_FALSE(serve::DeviceLock::IsHeld({folder}, "QTX8A10473"));
  EXPECT_FALSE(std::filesystem::exists(folder)) << "asking makes nothing";

  std::string error;
  // Starts as true so that the check below proves that a successful Acquire clears it.
  bool elsewhere = true;
  auto lock = serve::DeviceLock::Acquire(folder, "QTX8A10473", error, elsewhere);
  ASSERT_NE(lock, nullptr) << error;
  EXPECT_FALSE(elsewhere);
  EXPECT_EQ(lock->Path(), folder + "/QTX8A10473.lock");
  // Several folders may be asked about: one that does not exist is passed over, and a lock in any
  // of them counts.
  EXPECT_TRUE(serve::DeviceLock::IsHeld({"/nonexistent", folder}, "QTX8A10473"));
  EXPECT_FALSE(serve::DeviceLock::IsHeld({folder}, "QTX10B20981"));

  // The first lock is still alive, so this is refused even though both calls come from one
  // process; elsewhere tells this refusal from other failures.
  auto second = serve::DeviceLock::Acquire(folder, "QTX8A10473", error, elsewhere);
  EXPECT_EQ(second, nullptr);
  EXPECT_TRUE(elsewhere);
  EXPECT_NE(error.find("held by another process"), std::string::npos) << error;

  // The lock lasts as long as its object. Once that is destroyed, the same serial can be acquired
  // again, as the last line checks.
  lock.reset();
  EXPECT_FALSE(serve::DeviceLock::IsHeld({folder}, "QTX8A10473"));
  EXPECT_NE(serve::DeviceLock::Acquire(folder, "QTX8A10473", error, elsewhere), nullptr);
}

TEST(DeviceLockTest, SerialsThatAreNoPlainFileNameAreEscaped) {
  // Letters, digits, '-', '_' and an inner dot stay as they are. A leading dot, a slash and a
  // space are escaped, so a serial such as "../x y" cannot name another folder.
  EXPECT_EQ(serve::DeviceLock::PathFor("/l", "QTX-8_a.1"), "/l/QTX-8_a.1.lock");
  // As the links are named (device_lock/serial_file_name.h): \xNN, which no two serials share.
  EXPECT_EQ(serve::DeviceLock::PathFor("/l", "../x y"), "/l/\\x2e.\\x2fx\\x20y.lock");
  // Escaping goes byte by byte, so one two-byte UTF-8 character becomes two escapes.
  EXPECT_EQ(serve::DeviceLock::PathFor("/l", "\xC3\xA9"), "/l/\\xc3\\xa9.lock");
}

}  // namespace
}  // namespace qtx::testing
