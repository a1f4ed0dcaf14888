// The receiver stream taken out of input reports: forwarded bytes and parsed frames.
#include "receiver_stream.h"

#include <gtest/gtest.h>

#include <vector>

namespace qtx::serve {
namespace {

// A report is one leading byte, the status at 1, the data mark at 2 and receiver bytes from 3 to
// the end: 3 + 62 = 65.
constexpr std::size_t kReportLength = 65;

// NAV-CLOCK, iTOW 1000 ms, clkD -120 ns/s, with the checksum the receiver sends.
const std::vector<uint8_t> kNavClockFrame{
    0xB5, 0x62, 0x01, 0x22, 0x14, 0x00, 0xE8, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x88, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xA7, 0x79};

// Builds one full-length report and leaves 0xFF filler behind the receiver bytes. At most 62 bytes
// may be passed: std::copy checks no bound, so a 63rd would land past the vector's end.
std::vector<uint8_t> Report(uint8_t status, uint8_t dataPresent, std::vector<uint8_t> receiver) {
  std::vector<uint8_t> report(kReportLength, 0xFF);
  report[0] = 0;
  report[1] = status;
  // Counts as zero or not zero, not as a length: the first test passes 6 here and still expects
  // all 62 bytes of that report to be forwarded.
  report[2] = dataPresent;
  std::copy(receiver.begin(), receiver.end(), report.begin() + 3);
  return report;
}

std::vector<uint8_t> Join(std::initializer_list<std::vector<uint8_t>> parts) {
  std::vector<uint8_t> joined;
  for (const auto& part : parts) joined.insert(joined.end(), part.begin(), part.end());
  return joined;
}

// Keeps its own copies of what the two callbacks are handed, because a span only views bytes that
// belong to someone else.
struct Recorded {
  std::vector<uint8_t> forwarded;
  struct Message {
    uint8_t cls, id;
    std::vector<uint8_t> payload;
  };
  std::vector<Message> messages;
};

// Both callbacks hold a reference to the recorder, so it must outlive the stream. The tests
// declare it first, which destroys it last.
ReceiverStream MakeStream(Recorded& recorded) {
  return ReceiverStream(
      [&recorded](std::span<const uint8_t> bytes) {
        recorded.forwarded.insert(recorded.forwarded.end(), bytes.begin(), bytes.end());
      },
      [&recorded](uint8_t cls, uint8_t id, std::span<const uint8_t> payload) {
        recorded.messages.push_back({cls, id, {payload.begin(), payload.end()}});
      });
}

TEST(ReceiverStreamTest, ForwardsBytesThreeOnwardOfDataReportsOnlyAndParsesThem) {
  Recorded recorded;
  ReceiverStream receiverStream = MakeStream(recorded);
  // 40 filler bytes, then a frame that the first report cuts after its 22nd byte.
  std::vector<uint8_t> stream(40, 0xFF);
  stream.insert(stream.end(), kNavClockFrame.begin(), kNavClockFrame.end());
  const std::vector<uint8_t> first(stream.begin(), stream.begin() + 62);
  const std::vector<uint8_t> rest(stream.begin() + 62, stream.end());
  // The empty report sits between the two halves of the frame, 22 and 6 bytes. If its three bytes
  // were taken in, they would split the frame and show up among the forwarded bytes.
  const std::vector<uint8_t> read = Join({Report(0x05, 62, first),
                                          Report(0x05, 0, {0xB5, 0x62, 0x01}),  // no data: skipped
                                          Report(0x05, 6, rest),
                                          std::vector<uint8_t>(10, 0xB5)});    // partial: ignored
  EXPECT_EQ(receiverStream.TakeRead(read, kReportLength), 0x05);

  std::vector<uint8_t> expected = first;
  std::vector<uint8_t> third = Report(0, 6, rest);
  // The third report adds its 6 frame bytes and 56 of filler, so 124 bytes are expected in all.
  // The status of 0 given to this copy does not matter, as the comparison starts at byte 3.
  expected.insert(expected.end(), third.begin() + 3, third.end());
  EXPECT_EQ(recorded.forwarded, expected) << "filler included, exactly as the reports carry it";

  ASSERT_EQ(recorded.messages.size(), 1u);
  EXPECT_EQ(recorded.messages[0].cls, 0x01);
  EXPECT_EQ(recorded.messages[0].id, 0x22);
  EXPECT_EQ(recorded.messages[0].payload,
            std::vector<uint8_t>(kNavClockFrame.begin() + 6, kNavClockFrame.end() - 2));
  EXPECT_EQ(receiverStream.Frames(), 1u);
  EXPECT_EQ(receiverStream.ChecksumErrors(), 0u);
}

TEST(ReceiverStreamTest, ABrokenChecksumIsCountedAndTheNextFrameStillParses) {
  Recorded recorded;
  ReceiverStream stream = MakeStream(recorded);
  std::vector<uint8_t> broken = kNavClockFrame;
  broken[14] ^= 0x01;  // one payload bit
  std::vector<uint8_t> wrongB = kNavClockFrame;
  // Checksum byte A still matches here, so a parser that compared A alone would let this frame
  // through and count one error instead of two.
  wrongB.back() ^= 0x01;  // checksum byte B only
  stream.TakeRead(Join({Report(0x04, 28, broken), Report(0x04, 28, wrongB),
                        Report(0x04, 28, kNavClockFrame)}),
                  kReportLength);
  EXPECT_EQ(stream.ChecksumErrors(), 2u);
  EXPECT_EQ(stream.Frames(), 1u);
  EXPECT_EQ(recorded.messages.size(), 1u);
}

TEST(ReceiverStreamTest, ABrokenFrameWithASyncPairInsideStillCountsAsOneChecksumError) {
  Recorded recorded;
  ReceiverStream stream = MakeStream(recorded);
  std::vector<uint8_t> broken = kNavClockFrame;
  // Read as a header, the pair at byte 10 takes bytes 14 and 15, 0x88 0xFF, as its little-endian
  // length: 65416. A parser that waited for that many bytes would swallow the good frame behind
  // it.
  broken[10] = 0xB5;  // a sync pair inside the payload starts a candidate frame there
  broken[11] = 0x62;
  std::vector<uint8_t> bytes = broken;
  bytes.insert(bytes.end(), kNavClockFrame.begin(), kNavClockFrame.end());
  bytes.resize(62, 0xFF);
  stream.TakeRead(Report(0x04, 56, bytes), kReportLength);
  EXPECT_EQ(stream.Frames(), 1u);
  ASSERT_EQ(recorded.messages.size(), 1u);
  EXPECT_EQ(recorded.messages[0].payload,
            std::vector<uint8_t>(kNavClockFrame.begin() + 6, kNavClockFrame.end() - 2));
  EXPECT_EQ(stream.ChecksumErrors(), 1u);
}

TEST(ReceiverStreamTest, AReadShorterThanOneReportGivesNothing) {
  Recorded recorded;
  ReceiverStream stream = MakeStream(recorded);
  const std::vector<uint8_t> report = Report(0x05, 28, kNavClockFrame);
  // The first 40 bytes already hold the status and the entire 28-byte frame (3 + 28 = 31), yet an
  // incomplete report yields neither.
  EXPECT_EQ(stream.TakeRead(std::span(report).first(40), kReportLength), std::nullopt);
  EXPECT_TRUE(recorded.forwarded.empty());
}

TEST(ReceiverStreamTest, ReportsTooShortForReceiverBytesGiveOnlyTheStatus) {
  Recorded recorded;
  ReceiverStream stream = MakeStream(recorded);
  const std::vector<uint8_t> read{0x00, 0x05, 0x01, 0x00, 0x04, 0x01};
  // At length 3 the read is two reports with statuses 0x05 and 0x04, both marked as carrying data
  // but with no byte 3 to forward. Expecting 0x05 rules out simply taking the last status.
  EXPECT_EQ(stream.TakeRead(read, 3), 0x05);
  EXPECT_TRUE(recorded.forwarded.empty());
  // Length 0 cannot divide a read into reports, and length 1 has no status byte, so both give no
  // status at all.
  EXPECT_EQ(stream.TakeRead(read, 0), std::nullopt);
  EXPECT_EQ(stream.TakeRead(read, 1), std::nullopt);
}

}  // namespace
}  // namespace qtx::serve
