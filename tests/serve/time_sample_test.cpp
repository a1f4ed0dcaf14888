// The receiver's time as the daemons take it: the epoch's UTC from NAV-PVT, chronyd's SOCK
// datagram and the NTP shared-memory record, each compared with literal bytes.
#include "time_sample.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "chrony_sock_sample.h"
#include "ntp_shm_time.h"
#include "serve/nav_pvt_at.h"

namespace qtx::serve {
namespace {

// 2027-01-03T00:05:07Z as Unix seconds.
constexpr int64_t kSecond = 1'798'934'707;

NavPvt Pvt(uint8_t valid, int32_t nano, uint8_t sec = 7) {
  return testing::NavPvtAt({2027, 1, 3, 0, 5, sec}, valid, nano);
}

TEST(ReferenceTimeTest, TheEpochsUtcOnlyWhenDateTimeAndResolutionAreValid) {
  struct Case {
    uint8_t valid;
    int32_t nano;
    uint8_t sec;
    std::optional<int64_t> expected;
  };
  const std::vector<Case> cases{
      {0x07, 0, 7, kSecond * kNsPerSecond},
      {0x07, 123'456'789, 7, kSecond * kNsPerSecond + 123'456'789},
      // A receiver rounds the second up and reports a negative fraction.
      {0x07, -250, 7, kSecond * kNsPerSecond - 250},
      {0x0f, 0, 7, kSecond * kNsPerSecond},  // validMag as well
      {0x03, 0, 7, std::nullopt},            // not fully resolved
      {0x05, 0, 7, std::nullopt},            // time not valid
      {0x06, 0, 7, std::nullopt},            // date not valid
      {0x07, 1'000'000'000, 7, std::nullopt},
      {0x07, 0, 61, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ReferenceUnixNs(Pvt(c.valid, c.nano, c.sec)), c.expected)
        << "valid " << int(c.valid) << " nano " << c.nano << " sec " << int(c.sec);
  }
}

TEST(TimeSampleTest, OffsetIsReferenceMinusLocalWithTheCorrectionAdded) {
  const int64_t reference = kSecond * kNsPerSecond;
  const int64_t arrival = reference + 41'250'000;  // 41.25 ms late
  EXPECT_DOUBLE_EQ(MakeTimeSample(reference, arrival, 0).OffsetSeconds(), -0.04125);
  EXPECT_NEAR(MakeTimeSample(reference, arrival, 0.04125).OffsetSeconds(), 0, 1e-12);
  EXPECT_EQ(MakeTimeSample(reference, arrival, 0.04125).localUnixNs, arrival);
}

TEST(ChronySockSampleTest, FortyBytesInChronydsLayoutWithItsMagic) {
  // Local 1798934707.041250999 s, reference 1798934707.000000000 s.
  const TimeSample sample = MakeTimeSample(kSecond * kNsPerSecond, kSecond * kNsPerSecond + 41'250'999, 0);
  const auto bytes = EncodeSockSample(sample);
  // The offset is taken from the microseconds sent: -0.04125 s exactly.
  const std::vector<uint8_t> expected{
      0xb3, 0x90, 0x39, 0x6b, 0x00, 0x00, 0x00, 0x00,  // tv_sec 1798934707
      0x22, 0xa1, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // tv_usec 41250
      0x1f, 0x85, 0xeb, 0x51, 0xb8, 0x1e, 0xa5, 0xbf,  // offset -0.04125
      0x00, 0x00, 0x00, 0x00,                          // pulse
      0x00, 0x00, 0x00, 0x00,                          // leap: none
      0x00, 0x00, 0x00, 0x00,                          // padding
      0x4b, 0x43, 0x4f, 0x53,                          // magic 0x534f434b
  };
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.end()), expected);
}

TEST(ChronySockSampleTest, ALocalTimeBeforeTheSecondBorrowsFromIt) {
  const TimeSample sample = MakeTimeSample(kSecond * kNsPerSecond, kSecond * kNsPerSecond - 1500, 0);
  const auto bytes = EncodeSockSample(sample);
  int64_t seconds = 0, micros = 0;
  double offset = 0;
  std::memcpy(&seconds, bytes.data(), 8);
  std::memcpy(&micros, bytes.data() + 8, 8);
  std::memcpy(&offset, bytes.data() + 16, 8);
  EXPECT_EQ(seconds, kSecond - 1);
  EXPECT_EQ(micros, 999'998);
  EXPECT_DOUBLE_EQ(offset, 2e-6);
}

TEST(NtpShmTimeTest, ModeOneRecordWithBothTimesAndCountRaisedTwice) {
  NtpShmTime record{};
  record.count = 41;
  const TimeSample sample =
      MakeTimeSample(kSecond * kNsPerSecond + 5, kSecond * kNsPerSecond + 41'250'999, 0);
  WriteNtpShmSample(record, sample);
  std::vector<uint8_t> bytes(sizeof record);
  std::memcpy(bytes.data(), &record, sizeof record);
  std::vector<uint8_t> expected(96, 0);
  const std::vector<std::pair<std::size_t, std::vector<uint8_t>>> fields{
      {0, {0x01, 0, 0, 0}},                            // mode 1
      {4, {43, 0, 0, 0}},                              // count, 41 + 2
      {8, {0xb3, 0x90, 0x39, 0x6b, 0, 0, 0, 0}},       // clockTimeStampSec
      {16, {0, 0, 0, 0}},                              // clockTimeStampUSec 0
      {24, {0xb3, 0x90, 0x39, 0x6b, 0, 0, 0, 0}},      // receiveTimeStampSec
      {32, {0x22, 0xa1, 0, 0}},                        // receiveTimeStampUSec 41250
      {36, {0, 0, 0, 0}},                              // leap: no warning
      {40, {0xf6, 0xff, 0xff, 0xff}},                  // precision -10
      {48, {0x01, 0, 0, 0}},                           // valid
      {52, {0x05, 0, 0, 0}},                           // clockTimeStampNSec 5
      {56, {0xb7, 0x70, 0x75, 0x02}},                  // receiveTimeStampNSec 41250999
  };
  for (const auto& [at, value] : fields) std::copy(value.begin(), value.end(), expected.begin() + at);
  EXPECT_EQ(bytes, expected);
}

TEST(NtpShmTimeTest, RootOnlyUnitsZeroAndOneEveryoneFromTwo) {
  EXPECT_EQ(NtpShmPermissions(0), 0600);
  EXPECT_EQ(NtpShmPermissions(1), 0600);
  EXPECT_EQ(NtpShmPermissions(2), 0666);
  EXPECT_EQ(NtpShmPermissions(77), 0666);
}

}  // namespace
}  // namespace qtx::serve
