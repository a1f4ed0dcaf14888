// hidraw node paths: where the report descriptor lives, and the interface list without repeats.
#include "hidraw_paths.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <string>
#include <vector>

namespace qtx {
namespace {

// Checks three helpers for hidraw nodes: the mapping from a device path to its descriptor under
// /sys, the removal of repeated paths, and the folder listing that reveals a replaced node. The
// first two work on strings alone; the listing runs on temporary folders in which ordinary files
// stand for the nodes.
TEST(HidrawPathsTest, ReportDescriptorPath) {
  struct Case {
    std::string name;
    std::string devicePath;
    std::optional<std::string> expected;
  };
  // The whole path has to be /dev/hidraw and a number. "/dev/hidraw0/../../etc" starts correctly
  // but is refused, so a device path cannot lead the result out of its folder. Two digits pass,
  // ten do not.
  const std::vector<Case> cases = {
      {"first node", "/dev/hidraw0", "/sys/class/hidraw/hidraw0/device/report_descriptor"},
      {"two digits", "/dev/hidraw12", "/sys/class/hidraw/hidraw12/device/report_descriptor"},
      {"no number", "/dev/hidraw", std::nullopt},
      {"climbing out", "/dev/hidraw0/../../etc", std::nullopt},
      {"trailing text", "/dev/hidraw3x", std::nullopt},
      {"another device kind", "/dev/usb/hiddev0", std::nullopt},
      {"too many digits", "/dev/hidraw1234567890", std::nullopt},
      {"empty", "", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(HidrawReportDescriptorPath(c.devicePath), c.expected) << c.name;
  }
}

TEST(HidrawPathsTest, RepeatedPathsKeepTheirFirstPlace) {
  // Five paths become three: the second hidraw2 and hidraw0 are dropped, and the rest are not
  // sorted.
  EXPECT_EQ(UniqueInOrder({"/dev/hidraw2", "/dev/hidraw0", "/dev/hidraw2", "/dev/hidraw1",
                           "/dev/hidraw0"}),
            (std::vector<std::string>{"/dev/hidraw2", "/dev/hidraw0", "/dev/hidraw1"}));
  EXPECT_TRUE(UniqueInOrder({}).empty());
}

namespace {

// Opening for writing creates the file, and the QFile closes it on return; an empty file is enough
// for a listing.
bool MakeFile(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::WriteOnly);
}

// Keeps the names alone, so lists can be compared without the rest of what an entry holds.
std::vector<std::string> Names(const std::vector<FolderEntry>& entries) {
  std::vector<std::string> names;
  for (const FolderEntry& entry : entries) names.push_back(entry.name);
  return names;
}

}  // namespace

TEST(HidrawPathsTest, FolderEntriesAreSortedAndSeeANodeMadeAgainUnderItsName) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const std::string path = folder.path().toStdString();
  EXPECT_TRUE(FolderEntries(path).empty());
  // hidraw1 is made first, so the order of creation differs from the sorted order expected below.
  ASSERT_TRUE(MakeFile(folder.filePath(QStringLiteral("hidraw1"))));
  ASSERT_TRUE(MakeFile(folder.filePath(QStringLiteral("hidraw0"))));
  const std::vector<FolderEntry> before = FolderEntries(path);
  EXPECT_EQ(Names(before), (std::vector<std::string>{"hidraw0", "hidraw1"}));
  // Listing an untouched folder twice gives equal entries, so a difference later means a real
  // change.
  EXPECT_EQ(FolderEntries(path), before);

  // The old node is kept elsewhere, so its number cannot be handed to the new one.
  QTemporaryDir elsewhere;
  ASSERT_TRUE(QDir().rename(folder.filePath(QStringLiteral("hidraw0")),
                            elsewhere.filePath(QStringLiteral("old"))));
  ASSERT_TRUE(MakeFile(folder.filePath(QStringLiteral("hidraw0"))));
  const std::vector<FolderEntry> after = FolderEntries(path);
  EXPECT_EQ(Names(after), Names(before));
  // Same names but unequal entries: comparing names alone would miss a device that was unplugged
  // and came back under its old name.
  EXPECT_NE(after, before);
}

TEST(HidrawPathsTest, AFolderThatCannotBeReadHasNoEntries) {
  // The result is the same as for an empty folder; the caller gets no separate error.
  EXPECT_TRUE(FolderEntries("/nonexistent/hidraw").empty());
}

}  // namespace
}  // namespace qtx
