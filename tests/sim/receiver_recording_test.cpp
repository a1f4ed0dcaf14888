// Receiver recordings from literal bytes: where a byte stream is cut and when each piece plays,
// the report log's lines, the files refused, and a played recording's pace on the link.
#include "receiver_recording.h"

#include <gtest/gtest.h>

#include <string>

#include "recorded_receiver.h"
#include "support/ubx_oracles.h"

namespace qtx::sim {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes Text(const std::string& text) { return Bytes(text.begin(), text.end()); }

// "$body*HH\r\n" with the sentence's XOR checksum.
Bytes Nmea(const std::string& body) {
  uint8_t sum = 0;
  for (const char c : body) sum = static_cast<uint8_t>(sum ^ static_cast<uint8_t>(c));
  static constexpr char kHex[] = "0123456789ABCDEF";
  return Text("$" + body + "*" + kHex[sum >> 4] + kHex[sum & 0x0F] + "\r\n");
}

Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// A NAV message of id whose payload begins with iTOW, four bytes little-endian.
Bytes Nav(uint8_t id, uint32_t itow, std::size_t length = 20) {
  Bytes payload(length, 0);
  for (int i = 0; i < 4; ++i) payload[static_cast<std::size_t>(i)] = static_cast<uint8_t>(itow >> (8 * i));
  return qtx::testing::UbxFrame(0x01, id, payload);
}

struct Expected {
  int64_t atMs;
  Bytes bytes;
};

void ExpectPieces(const ReceiverRecording& recording, const std::vector<Expected>& expected) {
  ASSERT_EQ(recording.pieces.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(recording.pieces[i].atMs, expected[i].atMs) << i;
    EXPECT_EQ(recording.pieces[i].bytes, expected[i].bytes) << i;
  }
}

TEST(ReceiverRecording, AByteStreamIsCutBeforeEachEpochsFirstNavMessageAtItsItow) {
  const Bytes nmea = Nmea("GPTXT,01,01,02,ANTSTATUS=OK");
  const Bytes epoch1 = Concat({Nav(0x07, 5000, 92), Nav(0x35, 5000), nmea});
  const Bytes epoch2 = Concat({Nav(0x22, 6000), Nav(0x07, 6000, 92)});
  const Bytes epoch3 = Nav(0x07, 8000, 92);  // one epoch lost: two seconds on
  const Bytes stream = Concat({nmea, epoch1, epoch2, epoch3});
  std::string reason;
  const auto recording =
      ParseReceiverRecording(Concat({Text("# Name: a log\n# Date: today\n"), stream}), reason);
  ASSERT_TRUE(recording.has_value()) << reason;
  ExpectPieces(*recording, {{0, Concat({nmea, epoch1})}, {1000, epoch2}, {3000, epoch3}});
  EXPECT_EQ(recording->periodMs, 2000);
}

TEST(ReceiverRecording, AnItowGoingBackOrJumpingFarCountsAsTheUsualGap) {
  const Bytes a = Nav(0x07, 100000, 92), b = Nav(0x07, 101000, 92), c = Nav(0x07, 99000, 92),
              d = Nav(0x07, 9000000, 92);
  std::string reason;
  const auto recording = ParseReceiverRecording(Concat({a, b, c, d}), reason);
  ASSERT_TRUE(recording.has_value()) << reason;
  ExpectPieces(*recording, {{0, a}, {1000, b}, {2000, c}, {3000, d}});
}

TEST(ReceiverRecording, NmeaAloneIsPacedByItsSentencesTimes) {
  const Bytes gga1 = Nmea("GPGGA,235959.80,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,");
  const Bytes rmc1 = Nmea("GPRMC,235959.80,A,4807.038,N,01131.000,E,0.0,0.0,230394,,");
  const Bytes gga2 = Nmea("GNGGA,000000.30,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,");
  std::string reason;
  const auto recording = ParseReceiverRecording(Concat({gga1, rmc1, gga2}), reason);
  ASSERT_TRUE(recording.has_value()) << reason;
  ExpectPieces(*recording, {{0, Concat({gga1, rmc1})}, {500, gga2}});  // across midnight
}

TEST(ReceiverRecording, AReportLogPlaysEachReportsReceiverBytesAtItsTime) {
  const std::string log =
      "# qtx-gpsdoctl input reports\n"
      "0 0005030102ff\n"
      "3 0004000000\n"  // no receiver bytes
      "7 000403b562\n";
  std::string reason;
  const auto recording = ParseReceiverRecording(Text(log), reason);
  ASSERT_TRUE(recording.has_value()) << reason;
  ExpectPieces(*recording, {{0, {0x01, 0x02, 0xFF}}, {7, {0xB5, 0x62}}});
  EXPECT_TRUE(recording->pieces[0].signal);
  EXPECT_FALSE(recording->pieces[1].signal);
  // Played back, the status byte of each report is the recorded one.
  RecordedReceiver receiver(*recording, ReplayPace{}, 62);
  receiver.PowerUp(0);
  EXPECT_EQ(receiver.RecordedStatus(), std::nullopt);
  receiver.AdvanceTo(0);
  EXPECT_EQ(receiver.RecordedStatus(), std::optional<uint8_t>(0x05));
  receiver.AdvanceTo(7);
  EXPECT_EQ(receiver.RecordedStatus(), std::optional<uint8_t>(0x04));
  EXPECT_EQ(ReportLogLine(7, Bytes{0x00, 0x01, 0x03, 0xB5, 0x62}), "7 000103b562");
}

TEST(ReceiverRecording, FilesThatAreNoRecordingAreRefusedWithTheReason) {
  struct Case {
    std::string content;
    const char* reason;
  };
  const Case cases[] = {
      {"", "it holds no UBX frame and no NMEA sentence"},
      {"# only a comment\n", "it holds no UBX frame and no NMEA sentence"},
      {"shopping list\n$GPGGA,no checksum\n", "it holds no UBX frame and no NMEA sentence"},
      {"# qtx-gpsdoctl input reports\n0 00050301\n5 0005zz01\n", "line 3 is not"},
      {"# qtx-gpsdoctl input reports\n10 00050301\n5 00050301\n", "line 3 is not"},
      {"# qtx-gpsdoctl input reports\n10 000503\n", "line 2 is not"},
      // A line without the space between time and report (found by the fuzzer).
      {"# qtx-gpsdoctl input reports\n0 00050301\n12\n", "line 3 is not"},
      {"# qtx-gpsdoctl input reports\n0 0005000102\n", "it holds no receiver bytes"},
  };
  for (const Case& c : cases) {
    std::string reason;
    EXPECT_FALSE(ParseReceiverRecording(Text(c.content), reason).has_value()) << c.content;
    EXPECT_NE(reason.find(c.reason), std::string::npos) << c.content << ": " << reason;
  }
}

// When each piece goes out, for a recording of three pieces.
std::vector<int64_t> OutTimes(ReplayPace pace, std::size_t linkBytesPerMs, int64_t untilMs) {
  ReceiverRecording recording;
  recording.pieces = {{0, Bytes(620, 0x11), true, std::nullopt},
                      {1000, Bytes(10, 0x22), false, std::nullopt},
                      {1005, Bytes(10, 0x33), true, std::nullopt}};
  recording.periodMs = 1000;
  RecordedReceiver receiver(recording, pace, linkBytesPerMs);
  receiver.PowerUp(100);
  std::vector<int64_t> times;
  for (int64_t now = 100; now <= untilMs; ++now) {
    for (const TimedFrame& frame : receiver.AdvanceTo(now)) times.push_back(frame.atMs);
  }
  EXPECT_EQ(receiver.HandleMessage(0x06, 0x01, {}, untilMs).size(), 0u) << "nothing answers";
  return times;
}

TEST(RecordedReceiver, PlaysAtTheRecordingsPaceOrFasterButNeverFasterThanTheLink) {
  EXPECT_EQ(OutTimes({1.0, false}, 62, 5000), (std::vector<int64_t>{100, 1100, 1105}));
  // Ten times as fast: at a tenth of the times. A thousand times: each piece waits for the
  // link to carry the one before, the first taking 10 reports.
  EXPECT_EQ(OutTimes({10.0, false}, 62, 5000), (std::vector<int64_t>{100, 200, 201}));
  EXPECT_EQ(OutTimes({1000.0, false}, 62, 5000), (std::vector<int64_t>{100, 110, 111}));
  // Looping: each pass a period after the last piece of the one before.
  EXPECT_EQ(OutTimes({1.0, true}, 62, 4200),
            (std::vector<int64_t>{100, 1100, 1105, 2105, 3105, 3110, 4110}));
}

}  // namespace
}  // namespace qtx::sim
