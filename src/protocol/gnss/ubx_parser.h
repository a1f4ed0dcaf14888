// The UBX frame parser: rebuilds receiver frames one byte at a time in its frame state.
#pragma once

#include <cstdint>

#include "gnss/ubx_frame_state.h"

namespace qtx {

// The values of UbxFrameState::ParserState; the byte the parser expects next.
enum class UbxParserState : int16_t {
  kSync1 = 0,
  kSync2 = 1,
  kClass = 2,
  kId = 3,
  kLengthLow = 4,
  kLengthHigh = 5,
  kPayload = 6,
  kChecksumA = 7,
  kChecksumB = 8,
};

inline constexpr uint8_t kUbxSync1 = 0xB5;
inline constexpr uint8_t kUbxSync2 = 0x62;
// Refused where the class, the id or the high length byte stands.
inline constexpr uint8_t kUbxRefusedHeaderByte = 0xFF;
// PayloadLength is signed 16-bit, so a high length byte from here on cannot be held.
inline constexpr uint8_t kUbxFirstOversizeLengthHigh = 0x80;

namespace detail {
inline void SetParserState(UbxFrameState& state, UbxParserState next) {
  state.ParserState = static_cast<int16_t>(next);
}
}  // namespace detail

// Adds b to the running 8-bit Fletcher checksums.
inline void UpdateUbxChecksum(UbxFrameState& state, uint8_t b) {
  state.ChecksumA = static_cast<uint8_t>(state.ChecksumA + b);
  state.ChecksumB = static_cast<uint8_t>(state.ChecksumB + state.ChecksumA);
}

namespace detail {
// Row 6, the payload byte, with the checksum update spelled out: B is stored after the payload
// byte, because stored next to A the two get merged into one 16-bit store that is slower.
inline bool TakeUbxPayloadByte(UbxFrameState& state, uint8_t b) {
  const int16_t index = state.PayloadIndex;
  const int16_t length = state.PayloadLength;
  // PayloadLength is at most 32767, well inside PayloadBuffer, so this bound covers the store.
  if (index < 0 || index >= length) {
    SetParserState(state, UbxParserState::kSync1);
    return false;
  }
  const auto checksumA = static_cast<uint8_t>(state.ChecksumA + b);
  const auto checksumB = static_cast<uint8_t>(state.ChecksumB + checksumA);
  const auto next = static_cast<int16_t>(index + 1);
  state.ChecksumA = checksumA;
  state.PayloadIndex = next;
  if (next == length) SetParserState(state, UbxParserState::kChecksumA);
  state.PayloadBuffer[static_cast<std::size_t>(index)] = b;
  state.ChecksumB = checksumB;
  return false;
}
}  // namespace detail

namespace detail {
// One row of the frame table for the frame the parser's own fields follow. Returns true when b
// was checksum byte B and matched.
inline bool StepUbxFrame(UbxFrameState& state, uint8_t b) {
  // Most bytes are payload, most others filler between frames: both rows skip the jump table.
  if (state.ParserState == static_cast<int16_t>(UbxParserState::kPayload)) [[likely]] {
    return detail::TakeUbxPayloadByte(state, b);
  }
  if (state.ParserState == static_cast<int16_t>(UbxParserState::kSync1)) {
    if (b == kUbxSync1) SetParserState(state, UbxParserState::kSync2);
    return false;
  }
  switch (static_cast<UbxParserState>(state.ParserState)) {
    case UbxParserState::kSync1:
      if (b == kUbxSync1) SetParserState(state, UbxParserState::kSync2);
      return false;
    case UbxParserState::kSync2:
      if (b == kUbxSync2) {
        state.ChecksumA = 0;
        state.ChecksumB = 0;
        SetParserState(state, UbxParserState::kClass);
      } else if (b != kUbxSync1) {
        // A second sync byte 1 may be the real one after line noise: it is awaited as such.
        SetParserState(state, UbxParserState::kSync1);
      }
      return false;
    case UbxParserState::kClass:
      if (b != kUbxRefusedHeaderByte) {
        UpdateUbxChecksum(state, b);
        state.MessageClass = b;
        SetParserState(state, UbxParserState::kId);
      } else {
        SetParserState(state, UbxParserState::kSync1);
      }
      return false;
    case UbxParserState::kId:
      if (b != kUbxRefusedHeaderByte) {
        UpdateUbxChecksum(state, b);
        state.MessageId = b;
        SetParserState(state, UbxParserState::kLengthLow);
      } else {
        SetParserState(state, UbxParserState::kSync1);
      }
      return false;
    case UbxParserState::kLengthLow:
      UpdateUbxChecksum(state, b);
      state.PayloadLength = b;
      SetParserState(state, UbxParserState::kLengthHigh);
      return false;
    case UbxParserState::kLengthHigh:
      // 0xFF is refused like the other header bytes; 0x80..0xFE would not fit PayloadLength.
      if (b < kUbxFirstOversizeLengthHigh) {
        UpdateUbxChecksum(state, b);
        state.PayloadLength = static_cast<int16_t>(b * 256 + (state.PayloadLength & 0xFF));
        state.PayloadIndex = 0;
        SetParserState(state, state.PayloadLength == 0 ? UbxParserState::kChecksumA
                                                       : UbxParserState::kPayload);
      } else {
        SetParserState(state, UbxParserState::kSync1);
      }
      return false;
    case UbxParserState::kPayload:
      return detail::TakeUbxPayloadByte(state, b);
    case UbxParserState::kChecksumA:
      SetParserState(state, b == state.ChecksumA ? UbxParserState::kChecksumB
                                                 : UbxParserState::kSync1);
      return false;
    case UbxParserState::kChecksumB:
      if (b == state.ChecksumB) return true;
      SetParserState(state, UbxParserState::kSync1);
      return false;
  }
  // A state outside the table: look for the next frame.
  SetParserState(state, UbxParserState::kSync1);
  return false;
}

// The parser's own frame has begun and is not yet decided.
inline bool InsideUbxFrame(const UbxFrameState& state) {
  return state.ParserState >= static_cast<int16_t>(UbxParserState::kClass) &&
         state.ParserState <= static_cast<int16_t>(UbxParserState::kChecksumB);
}

// ParseUbxByte while candidate frames begun inside another frame are open.
bool ParseUbxByteResyncing(UbxFrameState& state, uint8_t b);
}  // namespace detail

// Takes one receiver byte. Returns true when b was checksum byte B of a frame and matched:
// ParserState is then still kChecksumB and MessageClass, MessageId, PayloadLength and
// PayloadBuffer hold the message; the caller handles it and then calls FinishUbxMessage.
// A sync pair inside an unfinished frame starts a further candidate (gnss/ubx_resync.h), so a
// false sync pair in line noise cannot hide the frames that follow it.
inline bool ParseUbxByte(UbxFrameState& state, uint8_t b) {
  if (state.Resync.Active()) [[unlikely]] return detail::ParseUbxByteResyncing(state, b);
  const bool inside = detail::InsideUbxFrame(state);
  if (detail::StepUbxFrame(state, b)) return true;
  if (inside && b == kUbxSync1) state.Resync.pendingSync1 = true;
  return false;
}

// Ends the message that ParseUbxByte completed; call after the message has been handled.
void FinishUbxMessage(UbxFrameState& state);

// A fresh start, as the window's load handler gives: no frame begun. The buffer is not cleared.
void ResetUbxParser(UbxFrameState& state);

}  // namespace qtx
