// The links' folder: made where it may be, refused where another user could change it, and
// gone again after the service when it made it.
#include "link_folder.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

namespace qtx::serve {
namespace {

namespace fs = std::filesystem;

// Runs LinkFolder against real directories below a fresh temporary directory, which QTemporaryDir
// deletes after each test. Prepare gets the wanted folder, the runtime directory and a string for
// the error; "/nonexistent-runtime" stands in wherever the folder has to count as lying outside
// the runtime directory. Clean-up happens when the LinkFolder is destroyed, so the tests about
// removal keep it in an inner scope and look at the disk only after that scope has ended.
class LinkFolderTest : public ::testing::Test {
 protected:
  std::string Path(const char* relative) const { return dir_.filePath(QString::fromLatin1(relative)).toStdString(); }
  QTemporaryDir dir_;
};

TEST_F(LinkFolderTest, AnExistingFolderOfThisUserIsUsedAndKept) {
  std::string error;
  {
    LinkFolder folder;
    EXPECT_TRUE(folder.Prepare(dir_.path().toStdString(), "/nonexistent-runtime", error)) << error;
  }
  EXPECT_TRUE(fs::is_directory(dir_.path().toStdString()));
}

TEST_F(LinkFolderTest, TheLastFolderIsCreatedAndRemovedAfterwards) {
  std::string error;
  {
    LinkFolder folder;
    ASSERT_TRUE(folder.Prepare(Path("links"), "/nonexistent-runtime", error)) << error;
    struct stat info {};
    ASSERT_EQ(::stat(Path("links").c_str(), &info), 0);
    // The mask drops the file type bits but keeps the set-id and sticky bits, so the mode has to
    // be exactly 0755 with none of those set.
    EXPECT_EQ(info.st_mode & 07777, 0755u);
  }
  EXPECT_FALSE(fs::exists(Path("links")));
}

TEST_F(LinkFolderTest, MissingParentsAreNotCreatedOutsideTheRuntimeDirectory) {
  std::string error;
  LinkFolder folder;
  EXPECT_FALSE(folder.Prepare(Path("a/b/links"), "/nonexistent-runtime", error));
  EXPECT_NE(error.find("does not exist"), std::string::npos) << error;
  // "a" is the topmost missing parent, so its absence shows that nothing was left behind on the
  // way to the refusal.
  EXPECT_FALSE(fs::exists(Path("a")));
}

TEST_F(LinkFolderTest, InsideTheRuntimeDirectoryParentsAreCreatedAndAllRemoved) {
  std::string error;
  {
    LinkFolder folder;
    // The temporary directory itself plays the runtime directory here, so run, qtx-gpsdo and links
    // are all missing and all have to be made.
    ASSERT_TRUE(folder.Prepare(Path("run/qtx-gpsdo/links"), dir_.path().toStdString(), error)) << error;
    EXPECT_TRUE(fs::is_directory(Path("run/qtx-gpsdo/links")));
  }
  EXPECT_FALSE(fs::exists(Path("run")));
}

TEST_F(LinkFolderTest, AFolderWithLinksLeftInItIsNotRemoved) {
  std::string error;
  {
    LinkFolder folder;
    ASSERT_TRUE(folder.Prepare(Path("links"), "/nonexistent-runtime", error)) << error;
    fs::create_symlink("/dev/null", Path("links/other"));
  }
  // is_symlink looks at the link itself without following it. The link can only still be there if
  // its folder was kept too.
  EXPECT_TRUE(fs::is_symlink(Path("links/other")));
}

struct ModeCase {
  const char* name;
  mode_t folderMode;
  mode_t parentMode;
  bool accepted;
};

class LinkFolderModeTest : public LinkFolderTest, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(LinkFolderModeTest, RefusesWhatAnotherUserMayChange) {
  const std::string parent = Path("parent");
  const std::string links = Path("parent/links");
  fs::create_directories(links);
  // chmod sets the exact bits, sticky included, whereas the modes create_directories gives depend
  // on the umask.
  ASSERT_EQ(::chmod(links.c_str(), GetParam().folderMode), 0);
  ASSERT_EQ(::chmod(parent.c_str(), GetParam().parentMode), 0);
  std::string error;
  LinkFolder folder;
  EXPECT_EQ(folder.Prepare(links, "/nonexistent-runtime", error), GetParam().accepted) << error;
  if (!GetParam().accepted) {
    EXPECT_NE(error.find("refusing the link folder"), std::string::npos) << error;
  }
  ::chmod(parent.c_str(), 0700);
}

// The sticky bit counts differently in the two places. On the parent it stops other users from
// renaming or deleting a folder they do not own, so 01777 passes there while 0777 does not. On the
// link folder itself it would still let anyone add entries, so 01777 is refused like 0777.
INSTANTIATE_TEST_SUITE_P(
    Cases, LinkFolderModeTest,
    ::testing::Values(ModeCase{"private", 0700, 0700, true},
                      ModeCase{"readable", 0755, 0755, true},
                      ModeCase{"group_writable", 0775, 0755, false},
                      ModeCase{"world_writable", 0777, 0755, false},
                      ModeCase{"world_writable_sticky", 01777, 0755, false},
                      ModeCase{"parent_world_writable", 0755, 0777, false},
                      ModeCase{"parent_sticky_as_tmp", 0755, 01777, true}),
    [](const auto& info) { return std::string(info.param.name); });

// A folder made by another user first (the attack on a shared /tmp) is refused. Needs root, to
// give the folder away.
TEST_F(LinkFolderTest, AFolderOwnedByAnotherUserIsRefused) {
  if (::geteuid() != 0) GTEST_SKIP() << "SKIPPED: giving a folder to another user needs root";
  const std::string links = Path("links");
  fs::create_directories(links);
  ASSERT_EQ(::chown(links.c_str(), 65534, 65534), 0);
  std::string error;
  LinkFolder folder;
  EXPECT_FALSE(folder.Prepare(links, "/nonexistent-runtime", error));
  EXPECT_NE(error.find("must be owned by this user"), std::string::npos) << error;
}

TEST_F(LinkFolderTest, APathThatIsAFileIsRefused) {
  const std::string file = Path("file");
  { std::FILE* f = std::fopen(file.c_str(), "w"); std::fclose(f); }
  std::string error;
  LinkFolder folder;
  EXPECT_FALSE(folder.Prepare(file, "/nonexistent-runtime", error));
}

}  // namespace
}  // namespace qtx::serve
