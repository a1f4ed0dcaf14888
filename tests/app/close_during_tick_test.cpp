// Closing the window while a poll tick is handling the messages of its read: the tick handles
// none of the messages that follow, so nothing acts after the shut-down.
#include <QLabel>
#include <QMetaObject>
#include <QTimer>
#include <gtest/gtest.h>

#include <vector>

#include "gnss/receiver_time_check.h"
#include "support/nav_frame_builders.h"
#include "support/window_fixture.h"

namespace qtx::testing {
namespace {

using frames::Bytes;
using frames::NavPvtFrame;
using frames::Pvt;

class CloseDuringTick : public WindowTest {
 protected:
  // The device open with nothing asked of its receiver, so the read carries only what a test
  // puts into the stream.
  sim::SimDevice& OpenQuietDevice() {
    sim::SimDevice& device = AddDevice();
    BuildWindow();
    OpenWithoutDiscovery(device);
    return device;
  }
};

TEST_F(CloseDuringTick, MessagesAfterTheCloseInTheSameReadAreNotHandled) {
  sim::SimDevice& device = OpenQuietDevice();
  const uint16_t year = static_cast<uint16_t>(BuildDate().wYear + 1);
  form->UTC_Click();  // a clock request the second solution would act on

  // The first solution's time is not valid, so only its position is shown before the window
  // processes events; the close waits there. The second one would set the clock.
  Bytes stream = NavPvtFrame(Pvt{.year = year, .valid = 0x00, .lat = 100000000});
  const Bytes second = NavPvtFrame(Pvt{.year = year, .valid = 0x37, .lat = 200000000});
  stream.insert(stream.end(), second.begin(), second.end());
  device.InjectReceiverBytes(stream);
  bool closed = false;
  QMetaObject::invokeMethod(
      form.get(),
      [this, &closed] {
        CloseWindow();
        closed = true;
      },
      Qt::QueuedConnection);

  Tick(20);  // time for the four reports the two frames fill

  ASSERT_TRUE(closed);
  EXPECT_TRUE(sim.systemClock.Requests().empty());
  ASSERT_TRUE(State().Latitude.has_value());
  EXPECT_DOUBLE_EQ(*State().Latitude, 10.0);
  EXPECT_FALSE(form->Timer->isActive());
  EXPECT_TRUE(sim.bus.AllHandlesClosedOnce());
}

TEST_F(CloseDuringTick, WithoutACloseBothSolutionsOfTheReadAreHandled) {
  sim::SimDevice& device = OpenQuietDevice();
  const uint16_t year = static_cast<uint16_t>(BuildDate().wYear + 1);
  form->UTC_Click();
  Bytes stream = NavPvtFrame(Pvt{.year = year, .valid = 0x00, .lat = 100000000});
  const Bytes second = NavPvtFrame(Pvt{.year = year, .valid = 0x37, .lat = 200000000});
  stream.insert(stream.end(), second.begin(), second.end());
  device.InjectReceiverBytes(stream);

  Tick(20);

  EXPECT_EQ(sim.systemClock.Requests().size(), 1u);
  ASSERT_TRUE(State().Latitude.has_value());
  EXPECT_DOUBLE_EQ(*State().Latitude, 20.0);
}

}  // namespace
}  // namespace qtx::testing
