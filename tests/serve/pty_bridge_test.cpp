// The pseudo-terminal bridge as gpsd meets it: raw bytes through the link, nothing blocks.
#include "pty_bridge.h"

#include <QTemporaryDir>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <vector>

namespace qtx::serve {
namespace {

// The reader's side: opens the link as gpsd would and reads what has arrived.
class Reader {
 public:
  explicit Reader(const std::string& path) : fd_(::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK)) {}
  ~Reader() {
    if (fd_ >= 0) ::close(fd_);
  }
  bool IsOpen() const { return fd_ >= 0; }
  // Waits until bytes are there to read, without reading them (the kernel hands written bytes
  // to the terminal's reader a moment later).
  bool WaitReadable() const {
    pollfd p{fd_, POLLIN, 0};
    return ::poll(&p, 1, 1000) == 1;
  }
  int Fd() const { return fd_; }
  std::vector<uint8_t> ReadAvailable(std::size_t expected) {
    std::vector<uint8_t> got;
    std::array<uint8_t, 4096> buffer{};
    while (got.size() < expected) {
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, 1000) <= 0) break;
      const ssize_t n = ::read(fd_, buffer.data(), buffer.size());
      if (n <= 0) break;
      got.insert(got.end(), buffer.begin(), buffer.begin() + n);
    }
    return got;
  }

 private:
  int fd_;
};

class PtyBridgeTest : public ::testing::Test {
 protected:
  // The folder is the service's to prepare (see LinkFolder); the bridge only links in it.
  PtyBridgeTest() { std::filesystem::create_directories(dir_.filePath(QStringLiteral("run/qtx-gpsdo")).toStdString()); }
  std::string LinkPath() const { return dir_.filePath(QStringLiteral("run/qtx-gpsdo/QTX8A10473")).toStdString(); }
  QTemporaryDir dir_;
};

TEST_F(PtyBridgeTest, LinkPointsAtTheTerminal) {
  std::string error;
  const auto bridge = PtyBridge::Open(LinkPath(), error);
  ASSERT_NE(bridge, nullptr) << error;
  EXPECT_EQ(std::filesystem::read_symlink(LinkPath()).string(), bridge->TerminalPath());
  EXPECT_EQ(bridge->TerminalPath().rfind("/dev/pts/", 0), 0u);
  struct stat info {};
  ASSERT_EQ(::stat(LinkPath().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0660u) << "gpsd, in the terminal's group after dropping root, may reopen it";
}

TEST_F(PtyBridgeTest, ReceiverBytesArriveUnchangedInRawMode) {
  std::string error;
  const auto bridge = PtyBridge::Open(LinkPath(), error);
  ASSERT_NE(bridge, nullptr) << error;
  Reader reader(LinkPath());
  ASSERT_TRUE(reader.IsOpen());
  // Line ends, interrupt, XON/XOFF, end-of-file and erase characters a cooked terminal would eat.
  const std::vector<uint8_t> bytes{0xB5, 0x62, 0x0D, 0x0A, 0x03, 0x11, 0x13,
                                   0x04, 0x7F, 0x1A, 0x00, 0xFF, 0x0D};
  bridge->Write(bytes);
  EXPECT_EQ(reader.ReadAvailable(bytes.size()), bytes);
  EXPECT_EQ(bridge->DroppedBytes(), 0u);
  EXPECT_EQ(bridge->WrittenBytes(), bytes.size());
}

// The reader holds the terminal open but takes nothing, so the terminal's buffer fills and further
// writes find no room.
TEST_F(PtyBridgeTest, AReaderThatNeverReadsMakesBytesDropInsteadOfBlocking) {
  std::string error;
  const auto bridge = PtyBridge::Open(LinkPath(), error);
  ASSERT_NE(bridge, nullptr) << error;
  Reader reader(LinkPath());  // open, never read
  const std::vector<uint8_t> chunk(64 * 1024, 0x55);
  for (int i = 0; i < 16; ++i) bridge->Write(chunk);  // returns: the controller never blocks
  EXPECT_GT(bridge->DroppedBytes(), 0u);
  // 16 chunks of 65536 bytes make 1048576. The two counters must add up to exactly that, so a
  // partly accepted chunk has to be split between them.
  EXPECT_EQ(bridge->DroppedBytes() + bridge->WrittenBytes(), 16u * chunk.size());
  // The terminal holds a bounded amount; the rest was dropped, not kept by the bridge.
  EXPECT_LT(bridge->WrittenBytes(), 1024u * 1024u);
}

TEST_F(PtyBridgeTest, WritesWithNoReaderAtAllDoNotBlockEither) {
  std::string error;
  const auto bridge = PtyBridge::Open(LinkPath(), error);
  ASSERT_NE(bridge, nullptr) << error;
  // A single write of 262144 bytes, more than the terminal takes in, so this reaches the dropping
  // path without any descriptor open through the link.
  const std::vector<uint8_t> chunk(256 * 1024, 0x55);
  bridge->Write(chunk);
  EXPECT_GT(bridge->DroppedBytes(), 0u);
}

TEST_F(PtyBridgeTest, WhatTheReaderWritesIsReadAndDiscarded) {
  std::string error;
  const auto bridge = PtyBridge::Open(LinkPath(), error);
  ASSERT_NE(bridge, nullptr) << error;
  Reader reader(LinkPath());
  const std::array<uint8_t, 8> poll{0xB5, 0x62, 0x06, 0x01, 0x00, 0x00, 0x07, 0x19};
  ASSERT_EQ(::write(reader.Fd(), poll.data(), poll.size()), 8);
  pollfd p{bridge->ControllerFd(), POLLIN, 0};
  // Waits until the bytes have reached the controller side; otherwise DiscardInput could run too
  // early and count fewer than 8.
  ASSERT_EQ(::poll(&p, 1, 1000), 1);
  EXPECT_EQ(bridge->DiscardInput(), poll.size());
  // With nothing left to read, the call must return 0 at once instead of waiting for input.
  EXPECT_EQ(bridge->DiscardInput(), 0u);
}

TEST_F(PtyBridgeTest, AReaderClosingAndReopeningKeepsTheSameTerminal) {
  std::string error;
  const auto bridge = PtyBridge::Open(LinkPath(), error);
  ASSERT_NE(bridge, nullptr) << error;
  { Reader first(LinkPath()); }
  // On Linux the controller side reports POLLHUP once the last descriptor on the terminal side is
  // closed, and poll returns that without being asked. A result of 0 therefore rules out a hang-up
  // that would wake an event loop again and again.
  pollfd p{bridge->ControllerFd(), POLLIN, 0};
  EXPECT_EQ(::poll(&p, 1, 0), 0) << "no hang-up spin after the reader left";
  // Opened before the write, through the same link, so the bytes show that the terminal still
  // works for a newcomer.
  Reader second(LinkPath());
  const std::vector<uint8_t> bytes{0xB5, 0x62, 0x01, 0x07};
  bridge->Write(bytes);
  EXPECT_EQ(second.ReadAvailable(bytes.size()), bytes);
}

TEST_F(PtyBridgeTest, DestroyingTheBridgeRemovesItsLink) {
  std::string error;
  auto bridge = PtyBridge::Open(LinkPath(), error);
  ASSERT_NE(bridge, nullptr) << error;
  bridge.reset();
  // is_symlink examines the link itself, so a link left dangling after the terminal closed would
  // still be noticed.
  EXPECT_FALSE(std::filesystem::is_symlink(LinkPath()));
}

TEST_F(PtyBridgeTest, AStaleLinkIsReplaced) {
  std::filesystem::create_directories(std::filesystem::path(LinkPath()).parent_path());
  // A symlink may be made without its target existing. This one imitates what remains when a
  // service ends without cleaning up.
  std::filesystem::create_symlink("/dev/pts/does-not-exist", LinkPath());
  std::string error;
  const auto bridge = PtyBridge::Open(LinkPath(), error);
  ASSERT_NE(bridge, nullptr) << error;
  EXPECT_EQ(std::filesystem::read_symlink(LinkPath()).string(), bridge->TerminalPath());
}

TEST_F(PtyBridgeTest, ARegularFileAtThePathIsLeftAloneAndRefused) {
  std::filesystem::create_directories(std::filesystem::path(LinkPath()).parent_path());
  std::ofstream(LinkPath()) << "keep me";
  std::string error;
  EXPECT_EQ(PtyBridge::Open(LinkPath(), error), nullptr);
  // Callers depend on the reason in error as well as on the null result, because null alone does
  // not say what stood in the way.
  EXPECT_NE(error.find("not a symlink"), std::string::npos) << error;
  std::ifstream file(LinkPath());
  std::string content;
  std::getline(file, content);
  EXPECT_EQ(content, "keep me");
}

TEST_F(PtyBridgeTest, ALinkTakenOverByAnotherBridgeIsNotRemovedByTheFirst) {
  std::string error;
  auto first = PtyBridge::Open(LinkPath(), error);
  ASSERT_NE(first, nullptr) << error;
  // The second bridge replaces the link while the first is still alive, so from here the path no
  // longer belongs to the first.
  const auto second = PtyBridge::Open(LinkPath(), error);
  ASSERT_NE(second, nullptr) << error;
  // Removal must depend on where the link points now. Deleting by path alone would take away the
  // second bridge's link.
  first.reset();
  EXPECT_EQ(std::filesystem::read_symlink(LinkPath()).string(), second->TerminalPath());
}

// A reader that stalls and then resumes reads what the receiver sent since, not what waited
// for it; the bytes it missed are counted as dropped.
TEST_F(PtyBridgeTest, AStalledReaderResumesWithCurrentBytes) {
  int64_t now = 1'000'000;
  std::string error;
  const auto bridge = PtyBridge::Open(LinkPath(), error, [&now] { return now; });
  ASSERT_NE(bridge, nullptr) << error;
  Reader reader(LinkPath());
  ASSERT_TRUE(reader.IsOpen());
  const std::vector<uint8_t> taken{0x01, 0x02, 0x03};
  bridge->Write(taken);
  EXPECT_EQ(reader.ReadAvailable(taken.size()), taken);

  // The reader stalls: one burst a second for 4 s, none of it read.
  const std::vector<uint8_t> missed(100, 0xAA);
  for (int second = 1; second <= 4; ++second) {
    now += 1000;
    bridge->Write(missed);
    ASSERT_TRUE(reader.WaitReadable());
  }
  // Bursts 1 to 3 were over 3 s old at the fourth; only that one still waits.
  EXPECT_EQ(bridge->StaleBytes(), 300u);
  now += 1000;
  const std::vector<uint8_t> current{0xB5, 0x62, 0x01, 0x07};
  bridge->DiscardInput();  // the service's next round, before the next burst
  EXPECT_EQ(bridge->StaleBytes(), 300u) << "the fourth burst is 1 s old";
  now += 2500;
  bridge->Write(current);
  EXPECT_EQ(reader.ReadAvailable(current.size()), current);
  EXPECT_EQ(bridge->StaleBytes(), 400u);
  EXPECT_EQ(bridge->DroppedBytes(), 400u);
  EXPECT_EQ(bridge->WrittenBytes(), taken.size() + 4 * missed.size() + current.size());
}

// A reader that keeps up (the terminal found empty now and then) loses nothing, however long.
TEST_F(PtyBridgeTest, AReaderThatKeepsUpLosesNothing) {
  int64_t now = 0;
  std::string error;
  const auto bridge = PtyBridge::Open(LinkPath(), error, [&now] { return now; });
  ASSERT_NE(bridge, nullptr) << error;
  Reader reader(LinkPath());
  const std::vector<uint8_t> burst(200, 0x42);
  for (int second = 0; second < 20; ++second) {
    now += 1000;
    bridge->Write(burst);
    EXPECT_EQ(reader.ReadAvailable(burst.size()).size(), burst.size());
  }
  EXPECT_EQ(bridge->DroppedBytes(), 0u);
}

}  // namespace
}  // namespace qtx::serve
