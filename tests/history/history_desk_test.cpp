// The history desk's epochs: the one still waiting for its other messages goes to the device it
// came from when another device speaks, and in by itself one epoch interval after its NAV-PVT.
#include "history_desk.h"

#include <gtest/gtest.h>

#include "history/device_history.h"
#include "support/nav_frame_builders.h"

namespace qtx {
namespace {

namespace frames = testing::frames;
using frames::Bytes;

TEST(HistoryDesk, EpochsWaitingOnTwoDevicesAtOnceEachGoToTheirOwnDevice) {
  HistoryDesk desk(nullptr, nullptr);
  const Bytes pvt = frames::NavPvtPayload(frames::Pvt{});
  // Every attached device is read, so their messages interleave: each has its own assembler.
  // NAV-PVT alone: its epoch waits for NAV-CLOCK and NAV-SAT or an epoch interval.
  desk.OnUbxMessage(QStringLiteral("QTX00001"), 0x05, 0x01, 0x07, pvt, 5000);
  EXPECT_EQ(desk.Find(QStringLiteral("QTX00001")), nullptr);
  desk.OnUbxMessage(QStringLiteral("QTX00002"), 0x01, 0x01, 0x07, pvt, 5100);
  // The other device's message neither ends the first one's epoch nor takes it.
  EXPECT_EQ(desk.Find(QStringLiteral("QTX00001")), nullptr);
  EXPECT_EQ(desk.Find(QStringLiteral("QTX00002")), nullptr);
  desk.HandOutDue(6000);
  const DeviceHistory* first = desk.Find(QStringLiteral("QTX00001"));
  ASSERT_NE(first, nullptr);
  ASSERT_EQ(first->Samples().Samples().Size(), 1u);
  EXPECT_EQ(first->Samples().Samples()[0].satellites_used, 9);
  EXPECT_TRUE(first->Samples().Samples()[0].AntennaOk());
  EXPECT_EQ(desk.Find(QStringLiteral("QTX00002")), nullptr);
  desk.HandOutDue(6100);
  const DeviceHistory* second = desk.Find(QStringLiteral("QTX00002"));
  ASSERT_NE(second, nullptr);
  ASSERT_EQ(second->Samples().Samples().Size(), 1u);
  EXPECT_FALSE(second->Samples().Samples()[0].AntennaOk());  // its own status byte
  EXPECT_EQ(first->Samples().Samples().Size(), 1u);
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
