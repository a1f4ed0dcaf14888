// One service per device: the lock as a second service, and the query, meet it.
#include "serve/device_lock.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

namespace qtx::serve {
namespace {

class DeviceLockTest : public ::testing::Test {
 protected:
  std::string Folder() const { return dir_.filePath(QStringLiteral("locks")).toStdString(); }
  QTemporaryDir dir_;
};

TEST_F(DeviceLockTest, TheFileIsNamedAfterTheEscapedSerial) {
  EXPECT_EQ(DeviceLock::PathFor("QTX/1", "/run/qtx-gpsdo/locks"), "/run/qtx-gpsdo/locks/QTX\\x2f1.lock");
}

TEST_F(DeviceLockTest, ASecondHolderIsRefusedAndToldTheFirstOnesPid) {
  DeviceLock::Result first = DeviceLock::Acquire("QTX8A10473", Folder());
  ASSERT_EQ(first.outcome, DeviceLock::Outcome::kHeld) << first.error;
  EXPECT_TRUE(DeviceLock::IsHeld("QTX8A10473", Folder()));
  // flock belongs to the open file, so a second open in this process meets it as another would.
  const DeviceLock::Result second = DeviceLock::Acquire("QTX8A10473", Folder());
  EXPECT_EQ(second.outcome, DeviceLock::Outcome::kHeldByAnother);
  EXPECT_EQ(second.holder, ::getpid());
  EXPECT_EQ(second.lock, nullptr);
  // Another serial is another device.
  EXPECT_EQ(DeviceLock::Acquire("QTX_1", Folder()).outcome, DeviceLock::Outcome::kHeld);
}

TEST_F(DeviceLockTest, ReleasingRemovesTheFileAndFreesTheDevice) {
  DeviceLock::Result first = DeviceLock::Acquire("QTX8A10473", Folder());
  ASSERT_EQ(first.outcome, DeviceLock::Outcome::kHeld);
  const std::string path = first.lock->Path();
  EXPECT_TRUE(std::filesystem::exists(path));
  first.lock.reset();
  EXPECT_FALSE(std::filesystem::exists(path));
  EXPECT_FALSE(DeviceLock::IsHeld("QTX8A10473", Folder()));
  EXPECT_EQ(DeviceLock::Acquire("QTX8A10473", Folder()).outcome, DeviceLock::Outcome::kHeld);
}

TEST_F(DeviceLockTest, TheQueryTakesNothing) {
  EXPECT_FALSE(DeviceLock::IsHeld("QTX8A10473", Folder()));
  EXPECT_EQ(DeviceLock::Acquire("QTX8A10473", Folder()).outcome, DeviceLock::Outcome::kHeld);
}

// A holder killed without a chance to clean up leaves its file, but not its lock.
TEST_F(DeviceLockTest, AKilledHoldersLockIsFree) {
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    DeviceLock::Result held = DeviceLock::Acquire("QTX8A10473", Folder());
    ::_exit(held.outcome == DeviceLock::Outcome::kHeld ? 0 : 1);  // no destructor runs
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_TRUE(std::filesystem::exists(DeviceLock::PathFor("QTX8A10473", Folder())));
  EXPECT_FALSE(DeviceLock::IsHeld("QTX8A10473", Folder()));
  EXPECT_EQ(DeviceLock::Acquire("QTX8A10473", Folder()).outcome, DeviceLock::Outcome::kHeld);
}

TEST_F(DeviceLockTest, AFolderThatCannotBeMadeFails) {
  const std::string file = dir_.filePath(QStringLiteral("file")).toStdString();
  { std::FILE* f = std::fopen(file.c_str(), "w"); std::fclose(f); }
  const DeviceLock::Result result = DeviceLock::Acquire("QTX8A10473", file + "/locks");
  EXPECT_EQ(result.outcome, DeviceLock::Outcome::kFailed);
  EXPECT_NE(result.error.find("cannot create"), std::string::npos) << result.error;
}

}  // namespace
}  // namespace qtx::serve
