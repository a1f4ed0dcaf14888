// The open-device table: handles are unique, and each resource is released exactly once.
#include "handle_table.h"

#include <gtest/gtest.h>

#include <memory>

namespace qtx {
namespace {

// Counts its releases, as the table's real resource closes its device.
struct Counted {
  // Holds the address of the test's counter, so the counter must outlive every resource.
  // unique_ptr does not call it for a null pointer, so a moved-from Counted adds nothing.
  struct Release {
    int* count;
    void operator()(int* p) const {
      ++*count;
      delete p;
    }
  };
  // Makes Counted move-only: the table has to move it in and out, and a copy would not compile.
  std::unique_ptr<int, Release> value;
};

Counted MakeCounted(int& releases) { return Counted{{new int(0), Counted::Release{&releases}}}; }

TEST(HandleTableTest, HandlesAreDistinctAndFindTheirResource) {
  int releases = 0;
  HandleTable<Counted> table;
  const Handle a = table.Add(MakeCounted(releases));
  const Handle b = table.Add(MakeCounted(releases));
  EXPECT_NE(a, kClosedHandle);
  EXPECT_NE(b, kClosedHandle);
  EXPECT_NE(a, b);
  // Fatal, since two null results would make the next comparison meaningless.
  ASSERT_NE(table.Find(a), nullptr);
  EXPECT_NE(table.Find(a), table.Find(b));
  EXPECT_EQ(table.Find(kClosedHandle), nullptr);
}

TEST(HandleTableTest, ClosingReleasesOnceAndNeverTwice) {
  int releases = 0;
  HandleTable<Counted> table;
  const Handle handle = table.Add(MakeCounted(releases));
  // Take hands the resource out in an optional. That temporary dies at the end of the statement,
  // so the release has happened by the next line.
  EXPECT_TRUE(table.Take(handle).has_value());
  EXPECT_EQ(releases, 1);
  EXPECT_FALSE(table.Take(handle).has_value());
  EXPECT_EQ(table.Find(handle), nullptr);
  EXPECT_EQ(releases, 1);
}

TEST(HandleTableTest, UnknownHandlesAreRefused) {
  int releases = 0;
  HandleTable<Counted> table;
  table.Add(MakeCounted(releases));
  for (const Handle unknown : {kClosedHandle, Handle{0}, Handle{999}}) {
    EXPECT_FALSE(table.Take(unknown).has_value()) << unknown;
  }
  // The refused calls neither removed nor released the one resource that is open.
  EXPECT_EQ(table.Size(), 1u);
  EXPECT_EQ(releases, 0);
}

TEST(HandleTableTest, AClosedHandleNeverReachesALaterResource) {
  int releases = 0;
  HandleTable<Counted> table;
  const Handle first = table.Add(MakeCounted(releases));
  // The result is dropped, which releases the resource. The number stays used up, so a stale copy
  // of it finds nothing instead of the second resource.
  table.Take(first);
  const Handle second = table.Add(MakeCounted(releases));
  EXPECT_NE(second, first);
  EXPECT_EQ(table.Find(first), nullptr);
  EXPECT_NE(table.Find(second), nullptr);
}

TEST(HandleTableTest, ClearReleasesEverythingLeftOpen) {
  int releases = 0;
  {
    HandleTable<Counted> table;
    table.Add(MakeCounted(releases));
    table.Add(MakeCounted(releases));
    table.Clear();
    EXPECT_EQ(releases, 2);
    // The table can be used again after Clear; this resource is left for the destructor.
    table.Add(MakeCounted(releases));
  }
  EXPECT_EQ(releases, 3);  // the table's end releases what is still open
}

}  // namespace
}  // namespace qtx
