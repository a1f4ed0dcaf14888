// Framing the receiver bytes of a whole read at once: the same frames, in the same order, with
// the same fields at each handled message as ParseUbxByte fed one byte at a time, but with the
// filler between frames skipped by memchr, a header or the checksum pair taken in one step, and
// each payload piece copied and summed in one loop.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

#include "device/input_report_fields.h"
#include "gnss/ubx_frame_state.h"
#include "gnss/ubx_checksum_copy.h"
#include "gnss/ubx_parser.h"

namespace qtx {

namespace detail {

// The fast steps over a stream without open candidates. Each takes the bytes of one step of the
// frame table at once where they all lie in [p, end) and none of them is a sync byte inside a
// frame (such a byte, and anything refused, is left to ParseUbxByte); each returns where it
// stopped, or nullptr when it took nothing.

// Outside a frame: up to the next sync byte 1 and, where the rest of the header is in the
// buffer and valid, through it.
inline const uint8_t* TakeUpToPayload(UbxFrameState& state, const uint8_t* p,
                                      const uint8_t* const end) {
  if (*p != kUbxSync1) {
    const void* sync = std::memchr(p, kUbxSync1, static_cast<std::size_t>(end - p));
    if (sync == nullptr) return end;
    p = static_cast<const uint8_t*>(sync);
  }
  if (end - p < 6) {
    SetParserState(state, UbxParserState::kSync2);
    return p + 1;
  }
  // A lone sync byte 1: the byte after it sends the table back to the search, unless it is
  // itself a sync byte 1, which the next step takes as the possible start.
  if (p[1] != kUbxSync2) return p[1] == kUbxSync1 ? p + 1 : p + 2;
  const uint8_t messageClass = p[2];
  const uint8_t messageId = p[3];
  const uint8_t lengthLow = p[4];
  const uint8_t lengthHigh = p[5];
  const bool unusual = (messageClass == kUbxSync1) | (messageId == kUbxSync1) |
                       (lengthLow == kUbxSync1) | (lengthHigh == kUbxSync1) |
                       (messageClass == kUbxRefusedHeaderByte) |
                       (messageId == kUbxRefusedHeaderByte) |
                       (lengthHigh >= kUbxFirstOversizeLengthHigh);
  if (unusual) [[unlikely]] {
    state.ChecksumA = 0;
    state.ChecksumB = 0;
    SetParserState(state, UbxParserState::kClass);
    return p + 2;
  }
  state.MessageClass = messageClass;
  state.MessageId = messageId;
  const auto length = static_cast<int16_t>(lengthHigh << 8 | lengthLow);
  state.PayloadLength = length;
  state.PayloadIndex = 0;
  state.ChecksumA = static_cast<uint8_t>(messageClass + messageId + lengthLow + lengthHigh);
  state.ChecksumB = static_cast<uint8_t>(4 * messageClass + 3 * messageId + 2 * lengthLow +
                                         lengthHigh);
  SetParserState(state, length == 0 ? UbxParserState::kChecksumA : UbxParserState::kPayload);
  return p + 6;
}

// Inside the payload: as much of it as the buffer holds, up to and with the first sync byte 1,
// after which ParseUbxByte decides whether a candidate frame starts. Bytes up to readEnd may be
// read (not taken) beyond end.
inline const uint8_t* TakePayload(UbxFrameState& state, const uint8_t* p,
                                  const uint8_t* const end, const uint8_t* const readEnd) {
  const int16_t index = state.PayloadIndex;
  const int16_t length = state.PayloadLength;
  if (index < 0 || index >= length) return nullptr;
  const auto at = static_cast<std::size_t>(index);
  const std::size_t n =
      std::min(static_cast<std::size_t>(length - index), static_cast<std::size_t>(end - p));
  const std::size_t taken = CopyAndChecksumUpTo(
      p, n, static_cast<std::size_t>(readEnd - p), state.PayloadBuffer.data() + at,
      state.PayloadBuffer.size() - at, kUbxSync1, state.ChecksumA, state.ChecksumB);
  const auto next = static_cast<int16_t>(index + static_cast<int16_t>(taken));
  state.PayloadIndex = next;
  if (next == length) SetParserState(state, UbxParserState::kChecksumA);
  if (p[taken - 1] == kUbxSync1) state.Resync.pendingSync1 = true;
  return p + taken;
}

// The two checksum bytes. Returns the end of what was taken; complete is set when both matched.
inline const uint8_t* TakeChecksums(UbxFrameState& state, const uint8_t* p,
                                    const uint8_t* const end, bool& complete) {
  if (end - p < 2 || p[0] == kUbxSync1 || p[1] == kUbxSync1) return nullptr;
  if (p[0] != state.ChecksumA) {
    SetParserState(state, UbxParserState::kSync1);
    return p + 1;
  }
  if (p[1] != state.ChecksumB) {
    SetParserState(state, UbxParserState::kSync1);
    return p + 2;
  }
  SetParserState(state, UbxParserState::kChecksumB);
  complete = true;
  return p + 2;
}

// FrameUbxBytes over [p, end), which may be read on to readEnd.
template <typename OnMessage>
void FrameUbxRange(UbxFrameState& state, const uint8_t* p, const uint8_t* const end,
                   const uint8_t* const readEnd, OnMessage& onMessage) {
  while (p < end) {
    const int16_t parserState = state.ParserState;
    if (!state.Resync.Active()) [[likely]] {
      // Payload first: it is most of the stream.
      const uint8_t* next = nullptr;
      if (parserState == static_cast<int16_t>(UbxParserState::kPayload)) {
        next = TakePayload(state, p, end, readEnd);
      } else if (parserState == static_cast<int16_t>(UbxParserState::kSync1)) {
        next = TakeUpToPayload(state, p, end);
      } else if (parserState == static_cast<int16_t>(UbxParserState::kChecksumA)) {
        bool complete = false;
        next = TakeChecksums(state, p, end, complete);
        if (complete) {
          p = next;
          onMessage();
          FinishUbxMessage(state);
          continue;
        }
      }
      if (next != nullptr) {
        p = next;
        continue;
      }
    }
    // Candidates are open: a run of bytes that none of them decides on, that holds no sync
    // byte and that the parser's own frame takes as payload, or ignores while it waits outside a
    // frame, is recorded and summed in one go.
    if (!state.Resync.pendingSync1 && state.Resync.HasOpenCandidates()) {
      const int16_t index = state.PayloadIndex;
      const int16_t length = state.PayloadLength;
      const bool ownPayload = parserState == static_cast<int16_t>(UbxParserState::kPayload) &&
                              index >= 0 && index < length;
      const bool ownWaiting = parserState == static_cast<int16_t>(UbxParserState::kSync1);
      std::size_t n = std::min(state.Resync.BytesBeforeNextDecision(),
                               static_cast<std::size_t>(end - p));
      if (ownPayload) n = std::min(n, static_cast<std::size_t>(length - index));
      if ((ownPayload || ownWaiting) && n > 0) {
        const void* sync = std::memchr(p, kUbxSync1, n);
        if (sync != nullptr) n = static_cast<std::size_t>(static_cast<const uint8_t*>(sync) - p);
        if (n > 0) {
          state.Resync.RecordRun(p, n);
          if (ownPayload) {
            CopyAndChecksum(p, n, state.PayloadBuffer.data() + index, state.ChecksumA,
                            state.ChecksumB);
            const auto next = static_cast<int16_t>(index + static_cast<int16_t>(n));
            state.PayloadIndex = next;
            if (next == length) SetParserState(state, UbxParserState::kChecksumA);
          }
          p += n;
          continue;
        }
      }
    }
    if (ParseUbxByte(state, *p++)) {
      onMessage();
      FinishUbxMessage(state);
    }
  }
}

}  // namespace detail

// Frames bytes; onMessage() runs for each verified frame with the parser's fields as
// ParseUbxByte leaves them, and FinishUbxMessage follows it. The fields are read again after
// each message, so whatever the handling does to them is respected.
template <typename OnMessage>
void FrameUbxBytes(UbxFrameState& state, std::span<const uint8_t> bytes, OnMessage&& onMessage) {
  const uint8_t* const end = bytes.data() + bytes.size();
  detail::FrameUbxRange(state, bytes.data(), end, end, onMessage);
}

// Frames the receiver bytes of every whole report of reportLength bytes in read whose
// data-present byte is set; a trailing part of a report is ignored, and so is every report too
// short to carry a receiver byte. The receiver bytes are gathered a few reports at a time, so a
// payload runs on across reports in one piece.
template <typename OnMessage>
void FrameUbxReports(UbxFrameState& state, std::span<const uint8_t> read,
                     std::size_t reportLength, OnMessage&& onMessage) {
  if (reportLength <= kReportFirstReceiverByte) return;
  constexpr std::size_t kGathered = 1024;
  // Zeros after the gathered bytes, so the last piece of a payload run is read as one block.
  constexpr std::size_t kSlack = 16;
  std::array<uint8_t, kGathered + kSlack> gathered;
  std::size_t filled = 0;
  const auto frameGathered = [&] {
    std::memset(gathered.data() + filled, 0, kSlack);
    detail::FrameUbxRange(state, gathered.data(), gathered.data() + filled,
                          gathered.data() + filled + kSlack, onMessage);
    filled = 0;
  };
  const std::size_t carried = reportLength - kReportFirstReceiverByte;
  const std::size_t reports = read.size() / reportLength;
  for (std::size_t c = 0; c < reports; ++c) {
    const std::span<const uint8_t> report = read.subspan(c * reportLength, reportLength);
    if (report[kReportDataPresentByte] == 0) continue;
    const std::span<const uint8_t> bytes = report.subspan(kReportFirstReceiverByte);
    if (carried > kGathered) {
      frameGathered();
      FrameUbxBytes(state, bytes, onMessage);
      continue;
    }
    if (filled + carried > kGathered) frameGathered();
    std::memcpy(gathered.data() + filled, bytes.data(), carried);
    filled += carried;
  }
  frameGathered();
}

}  // namespace qtx
