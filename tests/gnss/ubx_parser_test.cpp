// Frame recognition, refusal and checksum of the UBX byte-stream parser.
#include "gnss/ubx_parser.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace qtx {
namespace {

using Bytes = std::vector<uint8_t>;

// NAV-CLOCK with a 20-byte payload; checksum A3 80 worked out apart from the parser.
const Bytes kNavClockFrame = {
    0xB5, 0x62, 0x01, 0x22, 0x14, 0x00,                          // header, length 20
    0x78, 0x56, 0x34, 0x12, 0xE8, 0x03, 0x00, 0x00, 0x2E, 0xFB,  // iTOW, clkB, clkD
    0xFF, 0xFF, 0x19, 0x00, 0x00, 0x00, 0x2C, 0x01, 0x00, 0x00,  // clkD, tAcc, fAcc
    0xA3, 0x80};
// The frame without its 6 header bytes and 2 checksum bytes, which leaves 20 of its 28 bytes. It
// is built from kNavClockFrame, so it has to stay below it.
const Bytes kNavClockPayload(kNavClockFrame.begin() + 6, kNavClockFrame.end() - 2);

struct Message {
  uint8_t messageClass;
  uint8_t messageId;
  int16_t payloadLength;
  Bytes payload;
  // Read before FinishUbxMessage runs, so it shows the state in which the parser hands a message
  // over.
  int16_t stateWhileHandled;
};

// Feeds bytes the way the window does and records every completed message.
class Receiver {
 public:
  Receiver() : state_(std::make_unique<UbxFrameState>()) {}

  // The parser state lives on between calls, so a frame may be spread over several of them.
  void Feed(const Bytes& bytes) {
    for (const uint8_t b : bytes) {
      // ParseUbxByte returns true on the byte that completes a frame. The fields and payload are
      // copied at once, because FinishUbxMessage then puts the state back to kSync1 and later
      // frames reuse the same buffer.
      if (ParseUbxByte(*state_, b)) {
        const auto begin = state_->PayloadBuffer.begin();
        messages_.push_back({state_->MessageClass, state_->MessageId, state_->PayloadLength,
                             Bytes(begin, begin + state_->PayloadLength), state_->ParserState});
        FinishUbxMessage(*state_);
      }
    }
  }

  UbxFrameState& state() { return *state_; }
  const std::vector<Message>& messages() const { return messages_; }

 private:
  std::unique_ptr<UbxFrameState> state_;
  std::vector<Message> messages_;
};

Bytes Concat(const Bytes& a, const Bytes& b) {
  Bytes out = a;
  out.insert(out.end(), b.begin(), b.end());
  return out;
}

// ParserState is a plain int16_t, so enumerators are cast to compare with it. A test can therefore
// also store a raw number such as -1.
int16_t StateOf(UbxParserState s) { return static_cast<int16_t>(s); }

TEST(UbxParser, WholeFrameIsHandledOnceWithItsFields) {
  Receiver rx;
  rx.Feed(kNavClockFrame);
  ASSERT_EQ(rx.messages().size(), 1u);
  const Message& m = rx.messages()[0];
  EXPECT_EQ(m.messageClass, 0x01);
  EXPECT_EQ(m.messageId, 0x22);
  EXPECT_EQ(m.payloadLength, 20);
  EXPECT_EQ(m.payload, kNavClockPayload);
  EXPECT_EQ(m.stateWhileHandled, StateOf(UbxParserState::kChecksumB));
  EXPECT_EQ(rx.state().ParserState, StateOf(UbxParserState::kSync1));
}

TEST(UbxParser, FrameSplitAtAnyPointIsHandledOnce) {
  // first runs from 0 to 28 and second from first to 28, which makes 435 splits, including those
  // with empty pieces. Each split gets a new Receiver, so no state carries over from the one
  // before.
  for (std::size_t first = 0; first <= kNavClockFrame.size(); ++first) {
    for (std::size_t second = first; second <= kNavClockFrame.size(); ++second) {
      SCOPED_TRACE("pieces end at " + std::to_string(first) + " and " + std::to_string(second));
      Receiver rx;
      rx.Feed(Bytes(kNavClockFrame.begin(), kNavClockFrame.begin() + first));
      rx.Feed(Bytes(kNavClockFrame.begin() + first, kNavClockFrame.begin() + second));
      rx.Feed(Bytes(kNavClockFrame.begin() + second, kNavClockFrame.end()));
      ASSERT_EQ(rx.messages().size(), 1u);
      EXPECT_EQ(rx.messages()[0].payload, kNavClockPayload);
    }
  }
}

TEST(UbxParser, CorruptPayloadFailsAtChecksumAAndTheNextFrameIsHandled) {
  Bytes corrupt = kNavClockFrame;
  // One more than the true 0x2C, so sum A comes to 0xA4 while the frame still carries 0xA3.
  corrupt[22] = 0x2D;  // fAcc low byte
  Receiver rx;
  // Without the two checksum bytes the damage cannot show yet, so the parser has taken the whole
  // payload and waits for checksum A.
  rx.Feed(Bytes(corrupt.begin(), corrupt.end() - 2));
  EXPECT_EQ(rx.state().ParserState, StateOf(UbxParserState::kChecksumA));
  rx.Feed({corrupt[corrupt.size() - 2]});
  EXPECT_EQ(rx.state().ParserState, StateOf(UbxParserState::kSync1));
  // The frame is already dropped, so its last byte, 0x80, counts as noise. It is not a sync byte
  // and starts nothing.
  rx.Feed({corrupt.back()});
  EXPECT_TRUE(rx.messages().empty());

  rx.Feed(kNavClockFrame);
  ASSERT_EQ(rx.messages().size(), 1u);
  EXPECT_EQ(rx.messages()[0].payload, kNavClockPayload);
}

TEST(UbxParser, WrongChecksumBDropsTheFrame) {
  Bytes frame = kNavClockFrame;
  // Checksum A still matches, so only the comparison of this byte with the computed 0x80 can
  // refuse the frame.
  frame.back() = 0x81;
  Receiver rx;
  rx.Feed(frame);
  EXPECT_TRUE(rx.messages().empty());
  EXPECT_EQ(rx.state().ParserState, StateOf(UbxParserState::kSync1));
}

struct StreamCase {
  const char* name;
  Bytes stream;
  std::size_t handled;
  // The plain 0 in the table below is kSync1, the state of a parser that waits for a new frame.
  int16_t finalState;
};

// GoogleTest finds this overload through the argument's namespace and prints the case name instead
// of the members.
void PrintTo(const StreamCase& c, std::ostream* os) { *os << c.name; }

class UbxStream : public ::testing::TestWithParam<StreamCase> {};

TEST_P(UbxStream, HandlesExactlyTheFramesItShould) {
  Receiver rx;
  rx.Feed(GetParam().stream);
  EXPECT_EQ(rx.messages().size(), GetParam().handled);
  EXPECT_EQ(rx.state().ParserState, GetParam().finalState);
}

// Everything behind the sync pair, so that a case can put sync bytes of its own in front.
const Bytes kNavClockBody(kNavClockFrame.begin() + 2, kNavClockFrame.end());

// The frame comes in by value, so the shared constant stays as it is. The index must lie inside
// the frame.
Bytes WithByte(Bytes frame, std::size_t index, uint8_t value) {
  frame[index] = value;
  return frame;
}

// 0xFF is refused as class, id or high length byte, but is ordinary data in the payload and the
// checksum. Lengths are low byte first: FF 7F is 32767, the largest an int16_t holds, and 00 80 is
// 32768, which is refused as soon as its high byte arrives. For FfAsChecksumB, A runs 01, 04, 05,
// 05, F0 and B runs 01, 05, 0A, 0F, FF. A case with a final state other than 0 ends in the middle
// of a frame.
INSTANTIATE_TEST_SUITE_P(
    UbxParser, UbxStream,
    ::testing::Values(
        // Line noise that ends in sync byte 1 does not hide the frame that follows it.
        StreamCase{"SecondSyncOneStartsTheFrame", Concat({0xB5, 0xB5, 0x62}, kNavClockBody), 1,
                   0},
        StreamCase{"RunOfSyncOnesStartsTheFrame", Concat({0x00, 0xB5, 0xB5, 0xB5}, kNavClockFrame),
                   1, 0},
        StreamCase{"SyncOneThenOtherByteIsNoStart", Concat({0xB5, 0x00, 0x62}, kNavClockBody), 0,
                   0},
        StreamCase{"SecondSyncOneAwaitsSyncTwo", Bytes{0x12, 0xB5, 0xB5}, 0,
                   StateOf(UbxParserState::kSync2)},
        StreamCase{"FfFillerIsSkipped", Bytes(64, 0xFF), 0, 0},
        StreamCase{"FfAsClass", Bytes{0xB5, 0x62, 0xFF}, 0, 0},
        StreamCase{"FfAsId", Bytes{0xB5, 0x62, 0x01, 0xFF}, 0, 0},
        StreamCase{"FfAsHighLength", Bytes{0xB5, 0x62, 0x01, 0x22, 0x14, 0xFF}, 0, 0},
        StreamCase{"FfAsClassDropsTheWholeFrame", WithByte(kNavClockFrame, 2, 0xFF), 0, 0},
        StreamCase{"FfAsIdDropsTheWholeFrame", WithByte(kNavClockFrame, 3, 0xFF), 0, 0},
        StreamCase{"FfAsHighLengthDropsTheWholeFrame", WithByte(kNavClockFrame, 5, 0xFF), 0, 0},
        StreamCase{"LengthOf32768IsRefused", Bytes{0xB5, 0x62, 0x01, 0x07, 0x00, 0x80}, 0, 0},
        StreamCase{"HighLengthFeIsRefused", Bytes{0xB5, 0x62, 0x01, 0x07, 0x00, 0xFE}, 0, 0},
        StreamCase{"LengthOf32767IsTaken", Bytes{0xB5, 0x62, 0x01, 0x07, 0xFF, 0x7F}, 0,
                   StateOf(UbxParserState::kPayload)},
        StreamCase{"EmptyPayloadGoesStraightToChecksum", Bytes{0xB5, 0x62, 0x0A, 0x04, 0x00, 0x00},
                   0, StateOf(UbxParserState::kChecksumA)},
        StreamCase{"FfInPayloadAndBothChecksumBytes",
                   Bytes{0xB5, 0x62, 0x01, 0x03, 0x02, 0x00, 0xE9, 0x10, 0xFF, 0xFF}, 1, 0},
        StreamCase{"FfAsChecksumA", Bytes{0xB5, 0x62, 0x01, 0x03, 0x01, 0x00, 0xFA, 0xFF, 0x0E}, 1,
                   0},
        StreamCase{"FfAsChecksumB", Bytes{0xB5, 0x62, 0x01, 0x03, 0x01, 0x00, 0xEB, 0xF0, 0xFF}, 1,
                   0},
        StreamCase{"TwoFramesBackToBack", Concat(kNavClockFrame, kNavClockFrame), 2, 0},
        StreamCase{"FillerBetweenFrames",
                   Concat(Concat(kNavClockFrame, Bytes{0x00, 0xFF, 0x62, 0x12}), kNavClockFrame), 2,
                   0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(UbxParser, EmptyPayloadFrameIsHandledWithLengthZero) {
  Receiver rx;
  // Over 0A 04 00 00, A runs 0A, 0E, 0E, 0E and B runs 0A, 18, 26, 34. The checksum directly
  // follows the length.
  rx.Feed({0xB5, 0x62, 0x0A, 0x04, 0x00, 0x00, 0x0E, 0x34});
  ASSERT_EQ(rx.messages().size(), 1u);
  EXPECT_EQ(rx.messages()[0].messageClass, 0x0A);
  EXPECT_EQ(rx.messages()[0].messageId, 0x04);
  EXPECT_EQ(rx.messages()[0].payloadLength, 0);
}

TEST(UbxParser, LowLengthFfIsTakenAs255Bytes) {
  // The length is 0x00FF, so 0xFF in its low byte is valid, unlike in the high byte.
  Bytes frame = {0xB5, 0x62, 0x02, 0x15, 0xFF, 0x00};
  frame.insert(frame.end(), 255, 0xFF);
  frame.insert(frame.end(), {0x17, 0xAF});
  Receiver rx;
  rx.Feed(frame);
  ASSERT_EQ(rx.messages().size(), 1u);
  EXPECT_EQ(rx.messages()[0].payloadLength, 255);
  EXPECT_EQ(rx.messages()[0].payload, Bytes(255, 0xFF));
}

TEST(UbxParser, LargestPayloadFitsTheBuffer) {
  Bytes frame = {0xB5, 0x62, 0x0B, 0x01, 0xFF, 0x7F};
  // The odd step of 7 walks through all 256 byte values before it repeats, so sync byte 1 also
  // occurs in the payload, though never followed by 0x62.
  for (int i = 0; i < 32767; ++i) frame.push_back(static_cast<uint8_t>(i * 7 + 3));
  frame.insert(frame.end(), {0x8E, 0x22});
  Receiver rx;
  rx.Feed(frame);
  ASSERT_EQ(rx.messages().size(), 1u);
  EXPECT_EQ(rx.messages()[0].payloadLength, 32767);
  // Index 32766 holds 229365 modulo 256, which is 0xF5. The last byte arriving intact shows that
  // the whole length was stored.
  EXPECT_EQ(rx.messages()[0].payload.back(), static_cast<uint8_t>(32766 * 7 + 3));
}

TEST(UbxParser, OversizeLengthStoresNoPayload) {
  Receiver rx;
  // The length is refused at 0x80, so the four bytes behind it are noise. The buffer of the new
  // state must still hold its initial zeros.
  rx.Feed({0xB5, 0x62, 0x01, 0x07, 0x00, 0x80, 0x11, 0x22, 0x33, 0x44});
  EXPECT_EQ(rx.state().ParserState, StateOf(UbxParserState::kSync1));
  EXPECT_EQ(rx.state().PayloadBuffer[0], 0);
  EXPECT_EQ(rx.state().PayloadBuffer[1], 0);
  EXPECT_TRUE(rx.messages().empty());
}

TEST(UbxParser, HostileParserFieldsNeverStoreOutsideTheBuffer) {
  struct Case {
    const char* name;
    int16_t state;
    int16_t index;
    int16_t length;
  };
  // Index 20 with length 20 is already one past the last payload byte. The negative values are
  // possible because all three fields are signed.
  const Case cases[] = {
      {"NegativeIndex", StateOf(UbxParserState::kPayload), -5, 20},
      {"IndexAtLength", StateOf(UbxParserState::kPayload), 20, 20},
      {"NegativeLength", StateOf(UbxParserState::kPayload), 0, -1},
      {"StateBeyondTable", 9, 0, 20},
      {"NegativeState", -1, 0, 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Receiver rx;
    rx.state().ParserState = c.state;
    rx.state().PayloadIndex = c.index;
    rx.state().PayloadLength = c.length;
    // 0x42 is not a sync byte, so the parser must end in kSync1 whether it drops this byte or
    // looks at it afresh.
    rx.Feed({0x42});
    EXPECT_EQ(rx.state().ParserState, StateOf(UbxParserState::kSync1));
    EXPECT_TRUE(rx.messages().empty());
  }
}

TEST(UbxChecksum, MatchesKnownRateCommandFrames) {
  struct Case {
    const char* name;
    Bytes frame;  // sync to last payload byte
    uint8_t a;
    uint8_t b;
  };
  // The two payloads differ only in where the second 0x01 stands. One place later leaves A at
  // 0x18, but that byte is then counted once less in B, which drops from 0xE2 to 0xE1.
  const Case cases[] = {
      {"NavPvtRateOneOnFirstPort",
       {0xB5, 0x62, 0x06, 0x01, 0x08, 0x00, 0x01, 0x07, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00}, 0x18,
       0xE2},
      {"NavPvtRateOneOnSecondPort",
       {0xB5, 0x62, 0x06, 0x01, 0x08, 0x00, 0x01, 0x07, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00}, 0x18,
       0xE1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Receiver rx;
    // With the last payload byte taken and no checksum byte yet, the state holds the finished
    // sums, which can be read before the parser compares them.
    rx.Feed(c.frame);
    EXPECT_EQ(rx.state().ChecksumA, c.a);
    EXPECT_EQ(rx.state().ChecksumB, c.b);
    rx.Feed({c.a, c.b});
    EXPECT_EQ(rx.messages().size(), 1u);
  }
}

// After 06 and 01, A is 07 and B is 06 + 07 = 0D. Adding A to B before updating it would give 06
// instead. With FF, A wraps from 106 to 06 and B becomes 13.
TEST(UbxChecksum, BUsesTheUpdatedA) {
  UbxFrameState state;
  UpdateUbxChecksum(state, 0x06);
  UpdateUbxChecksum(state, 0x01);
  EXPECT_EQ(state.ChecksumA, 0x07);
  EXPECT_EQ(state.ChecksumB, 0x0D);
  UpdateUbxChecksum(state, 0xFF);  // wraps modulo 256
  EXPECT_EQ(state.ChecksumA, 0x06);
  EXPECT_EQ(state.ChecksumB, 0x13);
}

}  // namespace
}  // namespace qtx
