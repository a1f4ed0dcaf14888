// One service per device: the lock as a second service, and the test of it, meet it.
#include "device_lock.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

namespace qtx::serve {
namespace {

// Takes, queries and releases locks by serial in a temporary folder, and checks what a second
// taker, an onlooker and a later taker see. Take wraps DeviceLock::Acquire: the returned pointer
// owns the lock, so dropping it releases the device, while null means refusal, with the reason in
// error_. Each Take clears error_ first, so the text belongs to the latest attempt. The static
// queries need just a folder or a path, not the lock object.
class DeviceLockFileTest : public ::testing::Test {
 protected:
  // The folder does not exist at first. Tests rely on this to see that taking a lock creates it
  // and that a query does not.
  std::string Folder() const { return dir_.filePath(QStringLiteral("locks")).toStdString(); }
  std::unique_ptr<DeviceLock> Take(const std::string& serial, bool* heldElsewhere = nullptr) {
    bool held = false;
    error_.clear();
    std::unique_ptr<DeviceLock> lock = DeviceLock::Acquire(Folder(), serial, error_, held);
    // The flag tells a lock held elsewhere apart from other failures, such as a folder that cannot
    // be made.
    if (heldElsewhere != nullptr) *heldElsewhere = held;
    return lock;
  }
  QTemporaryDir dir_;
  std::string error_;
};

TEST_F(DeviceLockFileTest, TheFileIsNamedAfterTheEscapedSerial) {
  // The slash has code 0x2f and becomes the four characters \x2f, so the serial stays one file
  // name instead of adding a folder level.
  EXPECT_EQ(DeviceLock::PathFor("/run/qtx-gpsdo/locks", "QTX/1"), "/run/qtx-gpsdo/locks/QTX\\x2f1.lock");
}

TEST_F(DeviceLockFileTest, ASecondHolderIsRefusedAndCanNameTheFirst) {
  const auto first = Take("QTX8A10473");
  ASSERT_NE(first, nullptr) << error_;
  EXPECT_TRUE(DeviceLock::IsHeld({Folder()}, "QTX8A10473"));
  // The lock belongs to the open file, so a second open in this process meets it as another would.
  bool heldElsewhere = false;
  EXPECT_EQ(Take("QTX8A10473", &heldElsewhere), nullptr);
  EXPECT_TRUE(heldElsewhere);
  EXPECT_NE(error_.find("held by another process"), std::string::npos) << error_;
  EXPECT_EQ(DeviceLock::HolderOf(first->Path()), ::getpid());
  // Another serial is another device.
  EXPECT_NE(Take("QTX_1"), nullptr) << error_;
}

TEST_F(DeviceLockFileTest, TheDescriptionIsReadWhileTheLockIsHeld) {
  auto lock = Take("QTX8A10473");
  ASSERT_NE(lock, nullptr) << error_;
  // A held lock without a description gives an empty string; once it is released, the answer is
  // nullopt instead.
  EXPECT_EQ(DeviceLock::DescriptionOf(lock->Path()), "");
  ASSERT_TRUE(lock->Describe("/run/qtx-gpsdo/QTX8A10473"));
  EXPECT_EQ(DeviceLock::DescriptionOf(lock->Path()), "/run/qtx-gpsdo/QTX8A10473");
  EXPECT_EQ(DeviceLock::HolderOf(lock->Path()), ::getpid());
  // The path is copied because the lock object is gone after the reset.
  const std::string path = lock->Path();
  lock.reset();
  EXPECT_EQ(DeviceLock::DescriptionOf(path), std::nullopt);
}

TEST_F(DeviceLockFileTest, ReleasingRemovesTheFileAndFreesTheDevice) {
  auto first = Take("QTX8A10473");
  ASSERT_NE(first, nullptr) << error_;
  const std::string path = first->Path();
  EXPECT_TRUE(std::filesystem::exists(path));
  first.reset();
  EXPECT_FALSE(std::filesystem::exists(path));
  EXPECT_FALSE(std::filesystem::exists(Folder())) << "an emptied folder goes too";
  EXPECT_FALSE(DeviceLock::IsHeld({Folder()}, "QTX8A10473"));
  EXPECT_EQ(DeviceLock::HolderOf(path), std::nullopt);
  EXPECT_NE(Take("QTX8A10473"), nullptr) << error_;
}

TEST_F(DeviceLockFileTest, TheTestTakesNothingAndMakesNothing) {
  EXPECT_FALSE(DeviceLock::IsHeld({Folder(), "/nonexistent"}, "QTX8A10473"));
  EXPECT_FALSE(std::filesystem::exists(Folder()));
  const auto lock = Take("QTX8A10473");
  ASSERT_NE(lock, nullptr) << error_;
  // Asking repeatedly shows that a query neither takes nor frees the lock. The missing folder
  // comes first here, so it must not end the search.
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(DeviceLock::IsHeld({"/nonexistent", Folder()}, "QTX8A10473"));
}

// A holder killed without a chance to clean up leaves its file, but not its lock.
TEST_F(DeviceLockFileTest, AKilledHoldersLockIsFree) {
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    std::string error;
    bool held = false;
    // release() gives up ownership; otherwise the temporary pointer would destroy the lock in this
    // statement and remove the file that the parent looks for. The child reports through its exit
    // status, since the parent cannot see assertions made in it.
    const bool taken = DeviceLock::Acquire(Folder(), "QTX8A10473", error, held).release() != nullptr;
    ::_exit(taken ? 0 : 1);  // no destructor runs
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_TRUE(std::filesystem::exists(DeviceLock::PathFor(Folder(), "QTX8A10473")));
  EXPECT_FALSE(DeviceLock::IsHeld({Folder()}, "QTX8A10473"));
  EXPECT_NE(Take("QTX8A10473"), nullptr) << error_;
}

TEST_F(DeviceLockFileTest, AFolderThatCannotBeMadeFails) {
  const std::string file = dir_.filePath(QStringLiteral("file")).toStdString();
  // A regular file stands where a parent folder is needed, so "file/locks" cannot be created.
  std::fclose(std::fopen(file.c_str(), "w"));
  std::string error;
  // Starting from true shows that Acquire itself sets the flag to false.
  bool held = true;
  EXPECT_EQ(DeviceLock::Acquire(file + "/locks", "QTX8A10473", error, held), nullptr);
  EXPECT_FALSE(held);
  EXPECT_NE(error.find("cannot create"), std::string::npos) << error;
}

TEST(DeviceLockFoldersTest, TheUsersFolderFirstThenTheSystemServices) {
  const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
  qputenv("XDG_RUNTIME_DIR", "/run/user/1000");
  EXPECT_EQ(DeviceLock::Folders(), (std::vector<std::string>{"/run/user/1000/qtx-gpsdo/locks", "/run/qtx-gpsdo/locks"}));
  qunsetenv("XDG_RUNTIME_DIR");
  EXPECT_EQ(DeviceLock::Folders(), (std::vector<std::string>{"/run/qtx-gpsdo/locks"}));
  // A null value means the variable was unset before, and it already is again; one that was set
  // but empty is put back.
  if (!saved.isNull()) qputenv("XDG_RUNTIME_DIR", saved);
}

}  // namespace
}  // namespace qtx::serve
