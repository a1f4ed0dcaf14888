// The window's side of the frame parser: receiver bytes in, each verified message handed on once,
// and the parser back to looking for a frame only after the message was handled.
#include <QCoreApplication>
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "ubx_encoder.h"
#include "support/window_fixture.h"

namespace qtx::testing {
namespace {

using Bytes = std::vector<uint8_t>;

// Stores the value least significant byte first, through an unsigned copy so that negative numbers
// shift cleanly. The payload must already reach offset + 4, because the vector is not grown here.
void PutI32(Bytes& payload, std::size_t offset, int32_t value) {
  const auto u = static_cast<uint32_t>(value);
  for (std::size_t i = 0; i < 4; ++i) payload[offset + i] = static_cast<uint8_t>(u >> (8 * i));
}

// A NAV-CLOCK payload of length bytes whose clock drift (offset 8) is drift.
Bytes NavClockPayload(int32_t drift, std::size_t length = 20) {
  // The length must be at least 12 to hold the drift. A longer payload is filled with zeros.
  Bytes payload(length, 0);
  PutI32(payload, 0, 123456000);  // iTOW
  PutI32(payload, 4, 77);         // clkB
  PutI32(payload, 8, drift);
  return payload;
}

// The frame is eight bytes longer than its payload: two sync bytes, class, id and two length bytes
// in front, two checksum bytes behind.
Bytes NavClockFrame(int32_t drift, std::size_t length = 20) {
  return sim::ubx::EncodeFrame(0x01, 0x22, NavClockPayload(drift, length));
}

Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

class UbxFeedTest : public WindowTest {
 protected:
  void SetUp() override { BuildWindow(); }

  // Goes through the parser one byte at a time, so parser state carries over from one call to the
  // next.
  void Feed(std::span<const uint8_t> bytes) {
    for (uint8_t b : bytes) form->ParseUbxByte(b);
  }
};

TEST_F(UbxFeedTest, ACompleteFrameIsHandledWhileTheParserStillHoldsItThenTheParserStartsOver) {
  // A NAV-PVT: its handling lets the window process events, where the probe looks at the parser.
  Bytes payload(92, 0);
  payload[11] = 0x07;               // date and time valid, fully resolved
  PutI32(payload, 24, -14670);      // lon
  PutI32(payload, 28, 514778161);   // lat
  PutI32(payload, 36, 45678);       // hMSL
  const Bytes frame = sim::ubx::EncodeFrame(0x01, 0x07, payload);

  struct Seen {
    int16_t parserState;
    uint8_t messageClass;
    uint8_t messageId;
    int16_t payloadLength;
    uint8_t lastPayloadByte;
  };
  std::vector<Seen> seen;
  Feed(std::span<const uint8_t>(frame).first(frame.size() - 1));
  // With only the last checksum byte outstanding the parser waits in state 8, and nothing of the
  // message has reached the window yet.
  ASSERT_EQ(State().ParserState, 8);
  ASSERT_FALSE(State().Latitude.has_value());
  // Queued before the last byte is fed. The test runs no event loop of its own here, so the probe
  // can only run if handling the message processes events.
  QMetaObject::invokeMethod(
      qApp,
      [&] {
        seen.push_back({State().ParserState, State().MessageClass, State().MessageId,
                        State().PayloadLength, State().PayloadBuffer[91]});
      },
      Qt::QueuedConnection);
  form->ParseUbxByte(frame.back());

  ASSERT_EQ(seen.size(), 1u);
  // State 8 during the handling shows that the parser is not reset before the message is done. The
  // payload buffer is still in use at that point, and a parser already back at 0 could begin a new
  // frame over it.
  EXPECT_EQ(seen[0].parserState, 8);
  EXPECT_EQ(seen[0].messageClass, 0x01);
  EXPECT_EQ(seen[0].messageId, 0x07);
  EXPECT_EQ(seen[0].payloadLength, 92);
  EXPECT_EQ(State().ParserState, 0);
  ASSERT_TRUE(State().Latitude.has_value());
  EXPECT_DOUBLE_EQ(*State().Latitude, 51.4778161);
}

TEST_F(UbxFeedTest, StreamsAndWhatTheWindowTakesFromThem) {
  struct Case {
    std::string name;
    Bytes stream;
    std::optional<int32_t> handledDrift;  // nothing: no NAV-CLOCK was handled
  };
  Bytes corrupted = NavClockFrame(1111);
  // Six header bytes come before the payload, so this flips a bit in the second byte of the drift,
  // which starts at payload offset 8. The checksum stays as it was and no longer fits.
  corrupted[6 + 9] ^= 0x01;  // a payload byte of the drift
  Bytes classFf = NavClockFrame(2222);
  classFf[2] = 0xFF;
  Bytes idFf = NavClockFrame(3333);
  idFf[3] = 0xFF;
  const Bytes highLengthFf = {0xB5, 0x62, 0x01, 0x22, 0x14, 0xFF};
  // The length bytes 00 80 mean 0x8000, or 32768 bytes. The parser must give up at the length
  // rather than swallow the good frame that follows as payload.
  const Bytes oversize = {0xB5, 0x62, 0x01, 0x22, 0x00, 0x80, 0x01, 0x02};
  // A payload byte picked so that checksum A comes out as 0xFF.
  Bytes checksumFf;
  // Checksum A is the byte sum modulo 256, so the 256 values of one byte give 256 different sums
  // and one of them is 0xFF. Offset 16 lies outside the drift, which stays at -5.
  for (int spare = 0; spare < 256 && checksumFf.empty(); ++spare) {
    Bytes payload = NavClockPayload(-5);
    payload[16] = static_cast<uint8_t>(spare);
    Bytes frame = sim::ubx::EncodeFrame(0x01, 0x22, payload);
    if (frame[frame.size() - 2] == 0xFF) checksumFf = frame;
  }
  ASSERT_FALSE(checksumFf.empty());

  // The byte 0xFF drops a frame as class, id or high length byte, but is ordinary data as low
  // length, payload or checksum. A payload of 255 bytes gives the length bytes FF 00.
  const std::vector<Case> cases = {
      {"whole frame", NavClockFrame(-4242), -4242},
      {"leading filler and noise", Concat({Bytes(40, 0xFF), {0x62, 0x00}, NavClockFrame(17)}), 17},
      {"changed payload byte fails", corrupted, std::nullopt},
      {"a correct frame right after a broken one", Concat({corrupted, NavClockFrame(1112)}), 1112},
      {"a stray sync 1 before the frame hides nothing", Concat({{0xB5}, NavClockFrame(99)}), 99},
      {"class 0xFF drops the frame", classFf, std::nullopt},
      {"id 0xFF drops the frame", idFf, std::nullopt},
      {"high length 0xFF drops the frame", Concat({highLengthFf, NavClockPayload(5)}),
       std::nullopt},
      {"oversize length dropped and the next frame taken", Concat({oversize, NavClockFrame(606)}),
       606},
      {"low length 0xFF taken", NavClockFrame(255, 0xFF), 255},
      {"0xFF payload bytes taken", NavClockFrame(-1), -1},
      {"0xFF checksum byte taken", checksumFf, -5},
      {"filler only", Bytes(300, 0xFF), std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    State().ParserState = 0;
    // A marker that no case sends, so a drift left untouched can be told from one that was
    // handled.
    State().ClockDrift = 0x5A5A5A5A;
    Feed(c.stream);
    EXPECT_EQ(State().ClockDrift, c.handledDrift.value_or(0x5A5A5A5A));
    EXPECT_EQ(State().ParserState, 0);
  }
}

TEST_F(UbxFeedTest, AFrameSplitAnywhereIsHandledOnceWithItsFields) {
  const Bytes frame = NavClockFrame(-987654);
  // Runs from an empty first part to an empty second part, 29 splits of the 28-byte frame, so each
  // parser state is met as a break between two deliveries.
  for (std::size_t split = 0; split <= frame.size(); ++split) {
    SCOPED_TRACE(split);
    State().ClockDrift = 0;
    State().ParserState = 0;
    Feed(std::span<const uint8_t>(frame).first(split));
    // Nothing may be taken from a partial frame, even when only the last checksum byte is missing.
    EXPECT_EQ(State().ClockDrift, split == frame.size() ? -987654 : 0);
    Feed(std::span<const uint8_t>(frame).subspan(split));
    EXPECT_EQ(State().ClockDrift, -987654);
    EXPECT_EQ(State().MessageClass, 0x01);
    EXPECT_EQ(State().MessageId, 0x22);
    EXPECT_EQ(State().PayloadLength, 20);
    const Bytes expected = NavClockPayload(-987654);
    // Compares only the 20 payload bytes; what lies behind them in the buffer does not matter.
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), State().PayloadBuffer.begin()));
  }
}

TEST_F(UbxFeedTest, ChecksumUpdatesAddModulo256) {
  struct Case {
    const char* name;
    uint8_t a;
    uint8_t b;
    uint8_t byte;
    uint8_t expectedA;
    uint8_t expectedB;
  };
  // A grows by the byte, then B by the new A. In the third case 0xF0 + 0x20 wraps to 0x10 and B
  // becomes 0x10 + 0x10 = 0x20; in the last, 0xF0 + 0x80 wraps to 0x70.
  const std::vector<Case> cases = {
      {"from zero", 0x00, 0x00, 0x01, 0x01, 0x01},
      {"b takes the new a", 0x01, 0x01, 0x22, 0x23, 0x24},
      {"a wraps", 0xF0, 0x10, 0x20, 0x10, 0x20},
      {"b wraps", 0x80, 0xF0, 0x00, 0x80, 0x70},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    State().ChecksumA = c.a;
    State().ChecksumB = c.b;
    form->UpdateUbxChecksum(c.byte);
    EXPECT_EQ(State().ChecksumA, c.expectedA);
    EXPECT_EQ(State().ChecksumB, c.expectedB);
  }
}

}  // namespace
}  // namespace qtx::testing
