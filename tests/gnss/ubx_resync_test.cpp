// Frames after line noise: a false sync pair, whatever length it announces, hides none of the
// frames that follow it; each frame is handled once, as its last byte arrives, and the same by
// the byte-at-a-time parser and by the whole-read framing in pieces of any size.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "gnss/ubx_parser.h"

namespace qtx {
namespace {

using Bytes = std::vector<uint8_t>;

// Literal frames; checksums worked out apart from the parser.
const Bytes kEmptyFrame = {0xB5, 0x62, 0x0A, 0x04, 0x00, 0x00, 0x0E, 0x34};
// Over 0A 04 01 00 01, A runs 0A, 0E, 0F, 0F, 10 and B runs 0A, 18, 27, 36, 46.
const Bytes kOneByteFrame = {0xB5, 0x62, 0x0A, 0x04, 0x01, 0x00, 0x01, 0x10, 0x46};
// NAV-CLOCK, 20-byte payload.
const Bytes kNavClockFrame = {0xB5, 0x62, 0x01, 0x22, 0x14, 0x00, 0x78, 0x56, 0x34, 0x12,
                              0xE8, 0x03, 0x00, 0x00, 0x2E, 0xFB, 0xFF, 0xFF, 0x19, 0x00,
                              0x00, 0x00, 0x2C, 0x01, 0x00, 0x00, 0xA3, 0x80};
// A payload carrying the start of a frame whose announced length runs past the frame's end.
const Bytes kFrameWithSyncPairInPayload = {0xB5, 0x62, 0x05, 0x10, 0x07, 0x00, 0xB5, 0x62,
                                           0x02, 0x03, 0x05, 0x00, 0xAA, 0xE7, 0x24};
// A payload carrying a sync pair whose class byte is refused.
const Bytes kFrameWithRefusedPairInPayload = {0xB5, 0x62, 0x05, 0x11, 0x05, 0x00, 0x10,
                                              0xB5, 0x62, 0xFF, 0x20, 0x61, 0x40};
// A payload that is itself the whole of kEmptyFrame.
const Bytes kFrameCarryingAFrame = {0xB5, 0x62, 0x01, 0x09, 0x08, 0x00, 0xB5, 0x62,
                                    0x0A, 0x04, 0x00, 0x00, 0x0E, 0x34, 0x79, 0xB5};

// Line noise that looks like the start of a frame of 4096 and 12,320 payload bytes.
const Bytes kFalseSync4096 = {0xB5, 0x62, 0x05, 0x01, 0x00, 0x10};
// The length bytes 20 30 are 0x3020, or 12,320. The leading 0x11 lies outside the false frame, and
// the final 0x42 would be its first payload byte.
const Bytes kFalseSync12320 = {0x11, 0xB5, 0x62, 0x07, 0x07, 0x20, 0x30, 0x42};

// One completed message. Vectors of these are compared whole, so a missing, repeated or reordered
// frame fails a test just as a wrong payload does.
struct Handled {
  uint8_t messageClass;
  uint8_t messageId;
  Bytes payload;
  std::size_t lastByte;  // offset in the stream of the byte that completed the frame
  bool operator==(const Handled&) const = default;
};

// The int conversions make the stream print numbers, since a uint8_t would come out as a
// character.
void PrintTo(const Handled& h, std::ostream* os) {
  *os << "class " << int{h.messageClass} << " id " << int{h.messageId} << " length "
      << h.payload.size() << " completed at " << h.lastByte;
}

// Builds the expected message from the literal frame itself: class and id at offsets 2 and 3,
// payload between the 6 header and 2 checksum bytes. The frame needs at least those 8 bytes.
Handled Expect(const Bytes& frame, std::size_t lastByte) {
  return {frame[2], frame[3], Bytes(frame.begin() + 6, frame.end() - 2), lastByte};
}

// Copies the payload out, because the state's buffer is reused. It must therefore run before
// FinishUbxMessage, or inside the framing callback.
Handled TakeMessage(const UbxFrameState& state, std::size_t lastByte) {
  const auto begin = state.PayloadBuffer.begin();
  return {state.MessageClass, state.MessageId, Bytes(begin, begin + state.PayloadLength),
          lastByte};
}

Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

struct ResyncCase {
  const char* name;
  Bytes stream;
  // In the order in which the frames complete, with offsets counted from the start of the stream.
  std::vector<Handled> handled;
};

void PrintTo(const ResyncCase& c, std::ostream* os) { *os << c.name; }

class UbxResyncStream : public ::testing::TestWithParam<ResyncCase> {};

TEST_P(UbxResyncStream, ByteByByteEachFrameIsHandledOnceAsItsLastByteArrives) {
  const auto state = std::make_unique<UbxFrameState>();
  std::vector<Handled> handled;
  const Bytes& stream = GetParam().stream;
  for (std::size_t i = 0; i < stream.size(); ++i) {
    if (ParseUbxByte(*state, stream[i])) {
      // The message is handed over while the parser still stands at checksum B. FinishUbxMessage
      // comes after the copy and makes way for the next frame.
      EXPECT_EQ(state->ParserState, static_cast<int16_t>(UbxParserState::kChecksumB));
      handled.push_back(TakeMessage(*state, i));
      FinishUbxMessage(*state);
    }
  }
  EXPECT_EQ(handled, GetParam().handled);
}

TEST_P(UbxResyncStream, WholeReadPiecesHandleTheSameFramesInThePieceOfTheirLastByte) {
  // Size 1 repeats the byte-at-a-time feed, and 5000 is longer than any stream in the table, so it
  // passes each one whole. State is kept across pieces but not across sizes.
  for (const std::size_t piece : {std::size_t{1}, std::size_t{3}, std::size_t{62}, std::size_t{5000}}) {
    SCOPED_TRACE(piece);
    const auto state = std::make_unique<UbxFrameState>();
    std::vector<Handled> handled;
    const Bytes& stream = GetParam().stream;
    for (std::size_t at = 0; at < stream.size(); at += piece) {
      const std::size_t n = std::min(piece, stream.size() - at);
      // The framing finishes each message itself, so unlike the loop above, the callback does not
      // call FinishUbxMessage.
      FrameUbxBytes(*state, std::span<const uint8_t>(stream).subspan(at, n), [&] {
        EXPECT_EQ(state->ParserState, static_cast<int16_t>(UbxParserState::kChecksumB));
        handled.push_back(TakeMessage(*state, at));
      });
    }
    std::vector<Handled> expected = GetParam().handled;
    // The callback knows only the piece, not the byte, so both sides use the offset where the
    // piece starts. A frame that ends at byte 13 is expected at 12 with pieces of 3, and at 0 with
    // pieces of 62.
    for (Handled& h : expected) h.lastByte = h.lastByte / piece * piece;
    EXPECT_EQ(handled, expected);
  }
}

const Bytes kNoiseThenTwoFrames = Concat({kFalseSync4096, kEmptyFrame, kNavClockFrame});
// The second false start lies inside the payload the first one announces. The false starts take 6
// and 8 bytes, so the real frames end at 14 + 28 - 1 = 41 and 41 + 8 = 49.
const Bytes kNoiseInNoise = Concat({kFalseSync4096, kFalseSync12320, kNavClockFrame, kEmptyFrame});
// keep must not exceed the frame's size.
Bytes CutShort(const Bytes& frame, std::size_t keep) { return Bytes(frame.begin(), frame.begin() + keep); }

// In these streams the candidate that first reaches a matching checksum is handled, and candidates
// overlapping it are dropped. A frame carried in a payload ends at byte 13, before its outer frame
// could end at 15, so the inner one wins. The pair inside kFrameWithSyncPairInPayload announces 5
// bytes, which run past byte 14, so there the outer frame wins. A wrong checksum byte is also
// looked at as a possible sync byte 1: the cut one-byte frame followed by 0xB5 yields the empty
// frame ending at 14 or 15.
INSTANTIATE_TEST_SUITE_P(
    UbxParser, UbxResyncStream,
    ::testing::Values(
        ResyncCase{"CleanStreamIsFramedFrameByFrame",
                   Concat({kNavClockFrame, {0xFF, 0x00}, kEmptyFrame, kOneByteFrame}),
                   {Expect(kNavClockFrame, 27), Expect(kEmptyFrame, 37),
                    Expect(kOneByteFrame, 46)}},
        ResyncCase{"FalseSyncPairWithALongLengthHidesNothing", kNoiseThenTwoFrames,
                   {Expect(kEmptyFrame, 13), Expect(kNavClockFrame, 41)}},
        ResyncCase{"FalseSyncPairInsideTheNoiseOfAnother", kNoiseInNoise,
                   {Expect(kNavClockFrame, 41), Expect(kEmptyFrame, 49)}},
        ResyncCase{"FrameCutShortThenAWholeFrame",
                   Concat({CutShort(kNavClockFrame, 12), kNavClockFrame}),
                   {Expect(kNavClockFrame, 39)}},
        ResyncCase{"FrameStartingAtTheByteThatFailedChecksumA",
                   Concat({CutShort(kEmptyFrame, 6), kEmptyFrame}), {Expect(kEmptyFrame, 13)}},
        ResyncCase{"SyncPairInAPayloadDoesNotCutTheFrame", kFrameWithSyncPairInPayload,
                   {Expect(kFrameWithSyncPairInPayload, 14)}},
        ResyncCase{"RefusedPairInAPayloadDoesNotCutTheFrame", kFrameWithRefusedPairInPayload,
                   {Expect(kFrameWithRefusedPairInPayload, 12)}},
        ResyncCase{"AWholeFrameInsideAPayloadIsTakenOnceAndTheOuterDropped",
                   Concat({kFrameCarryingAFrame, {0x00}, kOneByteFrame}),
                   {Expect(kEmptyFrame, 13), Expect(kOneByteFrame, 25)}},
        ResyncCase{"ChecksumAByteThatIsSyncOneAndWrongMayStartTheNextFrame",
                   Concat({CutShort(kOneByteFrame, 7), {0xB5},
                           Bytes(kEmptyFrame.begin() + 1, kEmptyFrame.end())}),
                   {Expect(kEmptyFrame, 14)}},
        ResyncCase{"ChecksumBByteThatIsSyncOneAndWrongMayStartTheNextFrame",
                   Concat({CutShort(kOneByteFrame, 8), {0xB5},
                           Bytes(kEmptyFrame.begin() + 1, kEmptyFrame.end())}),
                   {Expect(kEmptyFrame, 15)}},
        ResyncCase{"StraySyncOneBeforeAFrameDoesNotHideIt",
                   Concat({{0xB5}, kNavClockFrame}), {Expect(kNavClockFrame, 28)}},
        ResyncCase{"FalseSyncPairAloneHandlesNothing", Concat({kFalseSync4096, Bytes(200, 0x00)}),
                   {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(UbxResync, AFloodOfFalseSyncPairsStillLetsTheFrameThrough) {
  Bytes stream;
  // Each false start announces 32767 bytes, while the whole stream has 18,028. None can complete,
  // so thousands of candidates are open when the real frame arrives.
  for (int i = 0; i < 3000; ++i) stream.insert(stream.end(), {0xB5, 0x62, 0x01, 0x01, 0xFF, 0x7F});
  stream.insert(stream.end(), kNavClockFrame.begin(), kNavClockFrame.end());
  const auto state = std::make_unique<UbxFrameState>();
  int handled = 0;
  FrameUbxBytes(*state, stream, [&] {
    ++handled;
    // The false starts carry id 0x01, so this tells the real frame from them.
    EXPECT_EQ(state->MessageId, 0x22);
  });
  EXPECT_EQ(handled, 1);
}

TEST(UbxResync, AFreshStartDropsTheOpenCandidates) {
  const auto state = std::make_unique<UbxFrameState>();
  // Leaves two candidates open: the false frame of 4096 bytes and, inside it, the real frame with
  // 8 bytes still to come.
  FrameUbxBytes(*state, Concat({kFalseSync4096, CutShort(kNavClockFrame, 20)}), [] {});
  EXPECT_TRUE(state->Resync.Active());
  ResetUbxParser(*state);
  EXPECT_FALSE(state->Resync.Active());
  EXPECT_EQ(state->ParserState, 0);
  int handled = 0;
  // These 8 bytes would complete the real frame if its candidate had outlived the reset. On their
  // own they hold no sync pair.
  FrameUbxBytes(*state, Bytes(kNavClockFrame.begin() + 20, kNavClockFrame.end()),
                [&] { ++handled; });
  EXPECT_EQ(handled, 0);
}

TEST(UbxChecksumCopy, RunsOfEveryLengthCopyAndSumAsByteByByte) {
  Bytes source(100);
  for (std::size_t i = 0; i < source.size(); ++i) source[i] = static_cast<uint8_t>(i * 37 + 201);
  for (std::size_t n = 0; n <= source.size(); ++n) {
    SCOPED_TRACE(n);
    // The sums start away from zero, so the function has to continue from the values passed in,
    // and a run of 0 bytes has to leave them alone.
    uint8_t a = 0x5A;
    uint8_t b = 0xC3;
    uint8_t wantA = a;
    uint8_t wantB = b;
    for (std::size_t i = 0; i < n; ++i) {
      wantA = static_cast<uint8_t>(wantA + source[i]);
      wantB = static_cast<uint8_t>(wantB + wantA);
    }
    // Exactly as long as the run, so there is no room for writes past n. For n of 0 the vector is
    // empty and its data pointer may be null.
    Bytes copy(n, 0);
    CopyAndChecksum(source.data(), n, copy.data(), a, b);
    EXPECT_EQ(copy, Bytes(source.begin(), source.begin() + static_cast<std::ptrdiff_t>(n)));
    EXPECT_EQ(a, wantA);
    EXPECT_EQ(b, wantB);
  }
}

TEST(UbxChecksumCopy, TheNavClockFrameSumsToItsChecksumBytes) {
  uint8_t a = 0;
  uint8_t b = 0;
  Bytes copy(24);
  // The sum covers class, id, two length bytes and 20 payload bytes, which makes 24. The sync pair
  // in front and the checksum behind stay out of it.
  CopyAndChecksum(kNavClockFrame.data() + 2, 24, copy.data(), a, b);
  EXPECT_EQ(a, 0xA3);
  EXPECT_EQ(b, 0x80);
}

}  // namespace
}  // namespace qtx
