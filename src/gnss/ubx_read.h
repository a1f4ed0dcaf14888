// Framing the receiver bytes of a whole read at once: the same frames, in the same order, with
// the same fields at each handled message as ParseUbxByte fed one byte at a time, but with the
// filler between frames skipped by memchr and each payload piece copied and summed in one loop.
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

// Frames bytes; onMessage() runs for each verified frame with the parser's fields as
// ParseUbxByte leaves them, and FinishUbxMessage follows it. The fields are read again after
// each message, so whatever the handling does to them is respected.
template <typename OnMessage>
void FrameUbxBytes(UbxFrameState& state, std::span<const uint8_t> bytes, OnMessage&& onMessage) {
  const uint8_t* p = bytes.data();
  const uint8_t* const end = p + bytes.size();
  while (p < end) {
    const int16_t parserState = state.ParserState;
    if (!state.Resync.Active()) [[likely]] {
      if (parserState == static_cast<int16_t>(UbxParserState::kSync1)) {
        const void* sync = std::memchr(p, kUbxSync1, static_cast<std::size_t>(end - p));
        if (sync == nullptr) return;
        p = static_cast<const uint8_t*>(sync) + 1;
        detail::SetParserState(state, UbxParserState::kSync2);
        continue;
      }
      const int16_t index = state.PayloadIndex;
      const int16_t length = state.PayloadLength;
      if (parserState == static_cast<int16_t>(UbxParserState::kPayload) && index >= 0 &&
          index < length) [[likely]] {
        std::size_t n = std::min(static_cast<std::size_t>(length - index),
                                 static_cast<std::size_t>(end - p));
        // A sync byte inside the frame is taken with the run; the byte after it goes the slow
        // way, which starts a candidate frame if it completes a sync pair.
        const void* sync = std::memchr(p, kUbxSync1, n);
        if (sync != nullptr) n = static_cast<std::size_t>(static_cast<const uint8_t*>(sync) - p) + 1;
        CopyAndChecksum(p, n, state.PayloadBuffer.data() + index, state.ChecksumA,
                        state.ChecksumB);
        const auto next = static_cast<int16_t>(index + static_cast<int16_t>(n));
        state.PayloadIndex = next;
        if (next == length) detail::SetParserState(state, UbxParserState::kChecksumA);
        if (sync != nullptr) state.Resync.pendingSync1 = true;
        p += n;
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
            if (next == length) detail::SetParserState(state, UbxParserState::kChecksumA);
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

// Frames the receiver bytes of every whole report of reportLength bytes in read whose
// data-present byte is set; a trailing part of a report is ignored, and so is every report too
// short to carry a receiver byte. The receiver bytes are gathered first, so a payload runs on
// across reports in one piece.
template <typename OnMessage>
void FrameUbxReports(UbxFrameState& state, std::span<const uint8_t> read,
                     std::size_t reportLength, OnMessage&& onMessage) {
  if (reportLength <= kReportFirstReceiverByte) return;
  constexpr std::size_t kGathered = 8192;
  std::array<uint8_t, kGathered> gathered;
  std::size_t filled = 0;
  const std::size_t carried = reportLength - kReportFirstReceiverByte;
  const std::size_t reports = read.size() / reportLength;
  for (std::size_t c = 0; c < reports; ++c) {
    const std::span<const uint8_t> report = read.subspan(c * reportLength, reportLength);
    if (report[kReportDataPresentByte] == 0) continue;
    const std::span<const uint8_t> bytes = report.subspan(kReportFirstReceiverByte);
    if (carried > kGathered) {
      FrameUbxBytes(state, std::span<const uint8_t>(gathered).first(filled), onMessage);
      filled = 0;
      FrameUbxBytes(state, bytes, onMessage);
      continue;
    }
    if (filled + carried > kGathered) {
      FrameUbxBytes(state, std::span<const uint8_t>(gathered).first(filled), onMessage);
      filled = 0;
    }
    std::memcpy(gathered.data() + filled, bytes.data(), carried);
    filled += carried;
  }
  FrameUbxBytes(state, std::span<const uint8_t>(gathered).first(filled), onMessage);
}

}  // namespace qtx
