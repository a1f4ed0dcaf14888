// The time source's bookkeeping: which solutions become samples, the delay histogram and the last
// offset, and the log lines when chronyd's socket goes away and comes back.
#include "time_source.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "chrony_sock_sample.h"
#include "serve/nav_pvt_at.h"

namespace qtx::serve {
namespace {

constexpr int64_t kEpochNs = 1'798'934'707LL * kNsPerSecond;  // 2027-01-03T00:05:07Z

// The default 0x07 marks the time as usable; 0x03 lacks the 0x04 bit, so the solution is not fully
// resolved and must not count.
NavPvt PvtAtEpoch(uint8_t valid = 0x07) { return testing::NavPvtAt({2027, 1, 3, 0, 5, 7}, valid); }

// A datagram socket bound where chronyd would bind its refclock socket.
class BoundSocket {
 public:
  explicit BoundSocket(const std::string& path) : fd_(::socket(AF_UNIX, SOCK_DGRAM | SOCK_NONBLOCK, 0)) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    bound_ = ::bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  }
  ~BoundSocket() { ::close(fd_); }
  bool Bound() const { return bound_; }
  // The socket is non-blocking, so this returns at once, with an empty vector when no datagram is
  // queued.
  std::vector<uint8_t> Receive() {
    std::array<uint8_t, 256> buffer{};
    const ssize_t n = ::recv(fd_, buffer.data(), buffer.size(), 0);
    return n < 0 ? std::vector<uint8_t>{} : std::vector<uint8_t>(buffer.begin(), buffer.begin() + n);
  }

 private:
  int fd_;
  bool bound_ = false;
};

TEST(TimeSourceTest, OnlyValidResolvedTimesCountAndTheDelayGoesUncorrectedIntoTheHistogram) {
  std::vector<std::string> said;
  TimeSource time(0.040, [&](const std::string& line) { said.push_back(line); });
  time.OnNavPvt(PvtAtEpoch(0x03), kEpochNs + 41'000'000);  // not fully resolved
  EXPECT_EQ(time.Samples(), 0u);
  EXPECT_FALSE(time.LastOffsetSeconds().has_value());
  time.OnNavPvt(PvtAtEpoch(), kEpochNs + 41'000'000);
  time.OnNavPvt(PvtAtEpoch(), kEpochNs + 43'000'000);
  EXPECT_EQ(time.Samples(), 2u);
  ASSERT_TRUE(time.LastOffsetSeconds().has_value());
  // The last arrival was 43 ms after the epoch: -0.043 s plus the correction of 0.040 s gives
  // -0.003 s.
  EXPECT_NEAR(*time.LastOffsetSeconds(), -0.003, 1e-12);
  EXPECT_EQ(time.DeliveryDelays().count, 2u);
  // 0.041 + 0.043 s. With the correction taken off, the sum would be only 0.004 s.
  EXPECT_NEAR(time.DeliveryDelays().sum, 0.084, 1e-12);
  // Buckets are cumulative: both delays lie above 0.04 s and below 0.05 s, so the count goes from
  // 0 to 2 between these two.
  EXPECT_EQ(time.DeliveryDelays().cumulative[4], 0u);  // <= 0.04 s
  EXPECT_EQ(time.DeliveryDelays().cumulative[5], 2u);  // <= 0.05 s
  EXPECT_TRUE(said.empty());
}

TEST(TimeSourceTest, ChronydAwayIsSaidOnceAndItsReturnOnce) {
  QTemporaryDir dir;
  const std::string path = dir.filePath(QStringLiteral("refclock.sock")).toStdString();
  std::vector<std::string> said;
  TimeSource time(0, [&](const std::string& line) { said.push_back(line); });
  std::string error;
  // Opening succeeds although nothing is bound at the path yet; the absence is noticed only when a
  // sample is sent.
  ASSERT_TRUE(time.OpenOutputs(TimeSourceSettings{path, std::nullopt, 0}, error)) << error;

  time.OnNavPvt(PvtAtEpoch(), kEpochNs + 41'000'000);
  // A second failed send in a row must add no line, or the log would grow with every solution
  // while chronyd is away.
  time.OnNavPvt(PvtAtEpoch(), kEpochNs + 42'000'000);
  ASSERT_EQ(said.size(), 1u);
  // rfind from position 0 matches a prefix only, so the line may go on after the system's error
  // text.
  EXPECT_EQ(said[0].rfind("chronyd's socket " + path + ": No such file or directory", 0), 0u) << said[0];

  // Binds the same path without opening the time source's outputs again, so the next sample must
  // find the new socket by itself.
  BoundSocket chronyd(path);
  ASSERT_TRUE(chronyd.Bound());
  time.OnNavPvt(PvtAtEpoch(), kEpochNs + 41'250'000);
  ASSERT_EQ(said.size(), 2u);
  EXPECT_EQ(said[1], "chronyd's socket " + path + " takes samples again");
  const std::vector<uint8_t> datagram = chronyd.Receive();
  ASSERT_EQ(datagram.size(), kSockSampleLength);
  double offset = 0;
  // The offset follows two 8-byte time fields, hence byte 16. The correction is 0, so a delay of
  // 41.25 ms reads as -0.04125 s.
  std::memcpy(&offset, datagram.data() + 16, sizeof offset);
  EXPECT_DOUBLE_EQ(offset, -0.04125);
  time.OnNavPvt(PvtAtEpoch(), kEpochNs + 41'000'000);
  EXPECT_EQ(said.size(), 2u);
}

TEST(TimeSourceTest, ChannelsThatCannotBeOpenedSayWhy) {
  TimeSource time(0, [](const std::string&) {});
  std::string error;
  // 200 bytes cannot fit: sun_path has 108 bytes on Linux, one of them for the terminating zero.
  EXPECT_FALSE(time.OpenOutputs(TimeSourceSettings{std::string(200, 'x'), std::nullopt, 0}, error));
  EXPECT_EQ(error, "--chrony-sock: the socket path must have 1 to 107 bytes");
  EXPECT_FALSE(time.OpenOutputs(TimeSourceSettings{std::nullopt, 256, 0}, error));
  EXPECT_EQ(error, "NTP shared-memory unit 256 is not between 0 and 255");
}

}  // namespace
}  // namespace qtx::serve
