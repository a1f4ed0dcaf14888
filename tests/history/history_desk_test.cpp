// The history desk's epochs: the one still waiting for its other messages goes to the device it
// came from when another device speaks, and in by itself one epoch interval after its NAV-PVT.
#include "history/history_desk.h"

#include <gtest/gtest.h>

#include "history/device_history.h"
#include "support/nav_frame_builders.h"

namespace qtx {
namespace {

namespace frames = testing::frames;
using frames::Bytes;

TEST(HistoryDesk, AnEpochWaitingWhenAnotherDeviceSpeaksGoesToItsOwnDevice) {
  HistoryDesk desk(nullptr, nullptr);
  const Bytes pvt = frames::NavPvtPayload(frames::Pvt{});
  // NAV-PVT alone: its epoch waits for NAV-CLOCK and NAV-SAT or a later epoch.
  desk.OnUbxMessage(QStringLiteral("QTX00001"), 0x05, 0x01, 0x07, pvt);
  EXPECT_EQ(desk.Find(QStringLiteral("QTX00001")), nullptr);
  desk.OnUbxMessage(QStringLiteral("QTX00002"), 0x05, 0x01, 0x07, pvt);
  const DeviceHistory* first = desk.Find(QStringLiteral("QTX00001"));
  ASSERT_NE(first, nullptr);
  ASSERT_EQ(first->Samples().Samples().Size(), 1u);
  EXPECT_EQ(first->Samples().Samples()[0].satellites_used, 9);
  EXPECT_TRUE(first->Samples().Samples()[0].AntennaOk());
  // The second device's epoch waits in turn, in its own history once it is handed out.
  EXPECT_EQ(desk.Find(QStringLiteral("QTX00002")), nullptr);
}

TEST(HistoryDesk, AnEpochWithNothingAfterItGoesInOneIntervalAfterItsNavPvt) {
  HistoryDesk desk(nullptr, nullptr);
  desk.OnUbxMessage(QStringLiteral("QTX00001"), 0x05, 0x01, 0x07,
                    frames::NavPvtPayload(frames::Pvt{}), 5000);
  desk.HandOutDue(5999);
  EXPECT_EQ(desk.Find(QStringLiteral("QTX00001")), nullptr);
  desk.HandOutDue(6000);  // the receiver's interval is taken as 1 s until it shows its own
  const DeviceHistory* history = desk.Find(QStringLiteral("QTX00001"));
  ASSERT_NE(history, nullptr);
  EXPECT_EQ(history->Samples().Samples().Size(), 1u);
  desk.HandOutDue(9000);
  EXPECT_EQ(history->Samples().Samples().Size(), 1u) << "handed out once";
}

}  // namespace
}  // namespace qtx
