// When a reader follows the device's reports and when it reads them in batches.
#include "read_pacer.h"

#include <gtest/gtest.h>

namespace qtx::ctl {
namespace {

using Quiet = std::optional<int64_t>;

// The arguments of OnRead are the time, the number of reports read, whether more of an epoch is to
// come and whether an epoch began. An empty answer means follow each report; a number is how long
// to leave the device alone.
TEST(ReadPacerTest, FollowsUntilTheEpochsShowTheirIntervalThenBatchesBetweenThem) {
  ReadPacer pacer;
  pacer.OnRead(500, 1, false, false);
  EXPECT_EQ(pacer.QuietForMs(500), Quiet{}) << "nothing known: every report as it arrives";

  pacer.OnRead(1040, 1, true, true);
  EXPECT_EQ(pacer.QuietForMs(1040), Quiet{kEpochTailMs}) << "the epoch's rest in one read";
  pacer.OnRead(1055, 12, true, false);
  EXPECT_EQ(pacer.QuietForMs(1055), Quiet{kEpochTailMs}) << "still more of it";
  pacer.OnRead(1070, 2, false, false);
  EXPECT_EQ(pacer.QuietForMs(1070), Quiet{}) << "one epoch shows no interval";

  pacer.OnRead(2041, 1, true, true);
  pacer.OnRead(2070, 3, false, false);
  EXPECT_EQ(pacer.QuietForMs(2070), Quiet{kBatchReadMs});
  // The epochs began at 1040 and 2041, an interval of 1001 ms, so the next is due at 2041 + 1001 =
  // 3042. The quiet time is cut short to end kFollowLeadMs before that.
  EXPECT_EQ(pacer.QuietForMs(2900), Quiet{3042 - kFollowLeadMs - 2900}) << "up to the lead";
  EXPECT_EQ(pacer.QuietForMs(3042 - kFollowLeadMs), Quiet{}) << "due: follow";
  EXPECT_EQ(pacer.QuietForMs(3500), Quiet{}) << "late: follow until it comes";

  pacer.Reset();
  EXPECT_EQ(pacer.QuietForMs(3500), Quiet{});
}

TEST(ReadPacerTest, ABatchThatFillsHalfTheQueueHalvesTheBatchInterval) {
  ReadPacer pacer;
  for (int64_t epoch : {1000, 2000}) {
    pacer.OnRead(epoch, 1, true, true);
    pacer.OnRead(epoch + 20, 1, false, false);
  }
  EXPECT_EQ(pacer.QuietForMs(2020), Quiet{kBatchReadMs});
  pacer.OnRead(2220, kFullBatchReports, false, false);
  EXPECT_EQ(pacer.QuietForMs(2220), Quiet{kBatchReadMs / 2});
  // Halving ten times more would go far below the floor, so this shows that the interval stops at
  // kShortestBatchMs.
  for (int i = 0; i < 10; ++i) pacer.OnRead(2300, kFullBatchReports, false, false);
  EXPECT_EQ(pacer.QuietForMs(2300), Quiet{kShortestBatchMs});
}

TEST(ReadPacerTest, FastEpochsAndBackloggedOnesAreFollowedThroughout) {
  ReadPacer fast;
  for (int64_t epoch : {1000, 1100, 1200}) {
    fast.OnRead(epoch, 1, true, true);
    fast.OnRead(epoch + 20, 1, false, false);
  }
  // The next epoch is due at 1300, 70 ms away, and still no batch is proposed.
  EXPECT_EQ(fast.QuietForMs(1230), Quiet{}) << "10 Hz: nothing to gain between epochs";

  ReadPacer backlog;
  backlog.OnRead(1000, 40, true, true);
  // Both epochs carry the time 1000; their distance of 0 must not be taken for an interval.
  backlog.OnRead(1000, 40, true, true);
  backlog.OnRead(1020, 1, false, false);
  EXPECT_EQ(backlog.QuietForMs(1020), Quiet{}) << "two in one read show no interval";
}

}  // namespace
}  // namespace qtx::ctl
