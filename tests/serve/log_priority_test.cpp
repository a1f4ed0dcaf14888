// Whether standard error is the journal's stream, as JOURNAL_STREAM tells.
#include "log_priority.h"

#include <gtest/gtest.h>

namespace qtx::serve {
namespace {

TEST(JournalStreamTest, MatchesOnlyTheSameDeviceAndInode) {
  EXPECT_TRUE(JournalStreamNames("8:123456", 8, 123456));
  EXPECT_FALSE(JournalStreamNames("8:123456", 8, 123457));
  EXPECT_FALSE(JournalStreamNames("9:123456", 8, 123456));
  EXPECT_FALSE(JournalStreamNames("8:123456x", 8, 123456));
  EXPECT_FALSE(JournalStreamNames("", 8, 123456));
  EXPECT_FALSE(JournalStreamNames(nullptr, 8, 123456));
}

}  // namespace
}  // namespace qtx::serve
