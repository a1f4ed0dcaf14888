// Searching on a platform that reports plug events: a search tick walks the interfaces only
// after a plug or unplug, or once 2 s have passed since a walk in which one of the family's
// devices could not be opened or queried, and a device plugged in is still opened by the next
// tick.
#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <gtest/gtest.h>

#include "support/window_fixture.h"

namespace qtx::testing {
namespace {

class SearchWalk : public WindowTest {
 protected:
  void SetUp() override {
    sim.bus.SetSignalsPlugEvents(true);
    sim.bus.AddForeignDevice(0x046D, 0xC31C, u"KB");
    StartWindow();
    // The start-up walked at time 0; a tick 100 ms later has nothing to walk for.
    Tick(100);
  }
};

TEST_F(SearchWalk, WithoutAPlugEventNoTickWalksBeforeTwoSeconds) {
  const int enumerations = sim.bus.EnumerationCount();
  for (int i = 0; i < 18; ++i) Tick(100);  // up to 1.9 s
  EXPECT_EQ(sim.bus.EnumerationCount(), enumerations);
  EXPECT_EQ(State().DeviceOpen, kClear);
  EXPECT_EQ(sim.bus.OpenHandleCount(), 0u);
}

// Counts the paints a widget receives.
class PaintCounter : public QObject {
 public:
  int paints = 0;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++paints;
    return QObject::eventFilter(watched, event);
  }
};

TEST_F(SearchWalk, TicksThatWalkNothingRepaintNothing) {
  QCoreApplication::processEvents();
  const QString caption = form->lblProduct->text();
  PaintCounter counter;
  form->lblProduct->installEventFilter(&counter);
  for (int i = 0; i < 18; ++i) {
    Tick(100);
    QCoreApplication::processEvents();
  }
  EXPECT_EQ(counter.paints, 0);
  EXPECT_EQ(form->lblProduct->text(), caption);
  EXPECT_EQ(caption, QStringLiteral(" No QTX-7306/08/10 device found"));
  // The count sees a paint when there is one: another text set behind the window's back is put
  // right by the next tick.
  form->lblProduct->setText(QStringLiteral("other"));
  Tick(100);
  QCoreApplication::processEvents();
  EXPECT_GT(counter.paints, 0);
  EXPECT_EQ(form->lblProduct->text(), caption);
  form->lblProduct->removeEventFilter(&counter);
}

TEST_F(SearchWalk, AWalkThatFoundEverythingAnsweringIsNotRepeatedWithoutAnEvent) {
  const int enumerations = sim.bus.EnumerationCount();
  for (int i = 0; i < 18; ++i) Tick(100);
  Tick(100);  // 2 s after the start-up's walk
  EXPECT_EQ(sim.bus.EnumerationCount(), enumerations);
  for (int i = 0; i < 50; ++i) Tick(100);
  EXPECT_EQ(sim.bus.EnumerationCount(), enumerations);
}

TEST_F(SearchWalk, TwoSecondsAfterAWalkThatCouldNotOpenAFamilyDeviceATickWalksAgain) {
  sim::SimDevice& device = AddDevice();
  device.Faults().openFails = true;  // permission denied, as without the udev rule
  Tick(100);  // the plug event: a walk, which cannot open it
  ASSERT_EQ(State().DeviceOpen, kClear);
  const int enumerations = sim.bus.EnumerationCount();
  for (int i = 0; i < 19; ++i) Tick(100);  // up to 1.9 s
  EXPECT_EQ(sim.bus.EnumerationCount(), enumerations);
  Tick(100);  // 2 s after that walk
  // The list is rebuilt and the device searched for, as on every walking tick, over one walk.
  EXPECT_EQ(sim.bus.EnumerationCount(), enumerations + 1);
  Tick(100);
  EXPECT_EQ(sim.bus.EnumerationCount(), enumerations + 1);
  // Once it may be opened, the next of those walks opens and loads it.
  device.Faults().openFails = false;
  for (int i = 0; i < 19; ++i) Tick(100);
  EXPECT_EQ(State().DeviceOpen, kSet);
  EXPECT_EQ(State().SettingsLoaded, kSet);
  EXPECT_EQ(sim.bus.EnumerationCount(), enumerations + 2);
}

TEST_F(SearchWalk, TwoSecondsAfterAWalkInWhichAFamilyDeviceGaveNoSerialATickWalksAgain) {
  sim::SimDevice& device = AddDevice();
  device.Faults().serialFails = true;  // not ready to answer yet
  Tick(100);
  ASSERT_EQ(State().DeviceOpen, kClear);
  device.Faults().serialFails = false;
  const int enumerations = sim.bus.EnumerationCount();
  for (int i = 0; i < 19; ++i) Tick(100);
  EXPECT_EQ(State().DeviceOpen, kClear);
  Tick(100);
  EXPECT_EQ(sim.bus.EnumerationCount(), enumerations + 1);
  EXPECT_EQ(State().DeviceOpen, kSet);
}

TEST_F(SearchWalk, ADeviceWhoseReadFailedIsOpenedAgainWithoutAPlugEvent) {
  sim::SimDevice& device = AddDevice();
  Tick(100);
  ASSERT_EQ(State().DeviceOpen, kSet);
  for (int i = 0; i < 250; ++i) Tick(10);  // the last walk is 2.5 s past
  device.Faults().readFails = true;
  Tick(10);  // the read fails: back to searching
  ASSERT_EQ(State().DeviceOpen, kClear);
  device.Faults().readFails = false;
  const int enumerations = sim.bus.EnumerationCount();
  Tick(100);
  EXPECT_EQ(sim.bus.EnumerationCount(), enumerations + 1);
  EXPECT_EQ(State().DeviceOpen, kSet);
  EXPECT_EQ(State().SettingsLoaded, kSet);
}

TEST_F(SearchWalk, AForeignDeviceThatCannotBeOpenedDoesNotKeepTheSearchWalking) {
  sim::ForeignDevice& mouse = sim.bus.AddForeignDevice(0x046D, 0xC077, u"");
  mouse.Faults().openFails = true;  // a root-only node, as most foreign ones are
  Tick(100);
  const int enumerations = sim.bus.EnumerationCount();
  for (int i = 0; i < 50; ++i) Tick(100);
  EXPECT_EQ(sim.bus.EnumerationCount(), enumerations);
}

TEST_F(SearchWalk, ADevicePluggedInIsOpenedAndLoadedByTheNextTick) {
  Tick(100);
  sim::SimDevice& device = AddDevice();
  const int enumerations = sim.bus.EnumerationCount();
  Tick(100);
  // One walk served both: the rebuilt list shows the device the search opened.
  EXPECT_EQ(sim.bus.EnumerationCount(), enumerations + 1);
  EXPECT_EQ(form->lblSerialNumber->text(), QStringLiteral(" QTX00001"));
  EXPECT_EQ(State().DeviceOpen, kSet);
  EXPECT_EQ(State().SettingsLoaded, kSet);
  EXPECT_EQ(sim.bus.OpenHandleCount(device), 2u);
}

TEST_F(SearchWalk, ADeviceUnpluggedAndPluggedInAgainIsFoundByTheTickAfterTheEvent) {
  sim::SimDevice& device = AddDevice();
  Tick(100);
  ASSERT_EQ(State().DeviceOpen, kSet);
  sim.bus.Unplug(device);
  Tick(10);  // the read fails: back to searching
  Tick(100);
  EXPECT_EQ(State().DeviceOpen, kClear);
  const int enumerations = sim.bus.EnumerationCount();
  Tick(100);
  EXPECT_EQ(sim.bus.EnumerationCount(), enumerations);
  sim.bus.Plug(device);
  Tick(100);
  EXPECT_EQ(State().DeviceOpen, kSet);
}

}  // namespace
}  // namespace qtx::testing
