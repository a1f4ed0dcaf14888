// The UBX frame parser: the receiver's bytes, as the poll loop, the service and the command line
// read them out of the device's input reports (device/input_report_fields.h), rebuilt into
// checksum-verified frames, each handed to the caller's handling (the window's
// HandleUbxMessage, the NAV decoding of gnss/nav_messages.h) while it stands in the frame state.
//
// In this order: the candidate frames begun inside an unfinished frame, the frame state, the
// frame table one byte at a time (ParseUbxByte), the message the table completed, the payload
// copy with its checksums, and the framing of a whole read of reports at once.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <queue>
#include <span>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "device/input_report_fields.h"

namespace qtx {

// Frames that start inside an unfinished frame. A sync pair in line noise, followed by a length
// read from the noise, would otherwise hold the parser for up to 32 KB while the real frames
// behind it go by. Every sync pair met inside an open frame starts a further candidate; the
// first candidate whose checksum matches when its last byte arrives is the frame, and every
// other open candidate is dropped with it.

// One candidate frame that began inside another; positions count the bytes recorded since the
// first of them began.
struct UbxCandidate {
  uint64_t next = 0;      // the position of the byte that decides its next step
  uint64_t start = 0;     // the position of its class byte
  uint16_t length = 0;    // payload length, once its header is complete
  uint8_t step = 0;       // which of its bytes `next` is (see ubx_parser.cpp)
};

// The candidate frames other than the one the parser's own fields follow, and the bytes they
// need: the stream since the first of them began, with running sums from which the checksum of
// any stretch follows in constant time, so a flood of false sync pairs costs no more per byte.
class UbxResync {
 public:
  // The previous byte was sync byte 1 and lay inside an open frame.
  bool pendingSync1 = false;

  bool Active() const { return pendingSync1 || !open_.empty(); }
  bool HasOpenCandidates() const { return !open_.empty(); }

  // Records byte b while candidates are open.
  void Record(uint8_t b);
  // How many bytes from here on can be recorded with RecordRun before a candidate must decide
  // on one: they are none of its deciding bytes. 0 when no candidate is open.
  std::size_t BytesBeforeNextDecision() const {
    return open_.empty() ? 0 : static_cast<std::size_t>(open_.top().next - recorded_);
  }
  // Records n bytes none of which a candidate decides on (at most BytesBeforeNextDecision()).
  void RecordRun(const uint8_t* bytes, std::size_t n);
  // Starts a candidate whose class byte is the next byte recorded.
  void OpenCandidate();

  // A candidate whose last checksum byte just arrived and matched.
  struct Complete {
    uint8_t messageClass = 0;
    uint8_t messageId = 0;
    uint16_t length = 0;
    uint8_t checksumA = 0;
    uint8_t checksumB = 0;
    uint64_t payloadStart = 0;
  };
  // Decides every candidate whose deciding byte was the one recorded last. Returns true and
  // fills done with the earliest-starting frame that completed there, if one did.
  bool Decide(Complete& done);
  // Copies the payload of a completed candidate out of the recorded bytes.
  void CopyPayload(const Complete& done, std::span<uint8_t> out) const;
  // Drops every candidate and the recorded bytes.
  void Clear();

 private:
  struct Later {
    bool operator()(const UbxCandidate& a, const UbxCandidate& b) const {
      return a.next != b.next ? a.next > b.next : a.start > b.start;
    }
  };
  static constexpr std::size_t kWindow = 65536;  // a power of two above the largest frame
  static constexpr std::size_t kMask = kWindow - 1;

  uint8_t At(uint64_t position) const { return bytes_[position & kMask]; }
  // Checksums A and B over the recorded bytes [from, to).
  void ChecksumOf(uint64_t from, uint64_t to, uint8_t& a, uint8_t& b) const;

  std::priority_queue<UbxCandidate, std::vector<UbxCandidate>, Later> open_;
  std::vector<uint8_t> bytes_;  // the recorded stream, kWindow bytes once used
  std::vector<uint8_t> sumA_;   // sum of the bytes before each position, modulo 256
  std::vector<uint8_t> sumW_;   // sum of position x byte before each position, modulo 256
  uint64_t recorded_ = 0;       // bytes recorded since the first open candidate began
};

// The UBX frame parser's fields: the frame being rebuilt and its running checksums.

inline constexpr std::size_t kPayloadBufferSize = 64001;  // UBX payload indices 0 to 64000

struct UbxFrameState {
  int16_t ParserState = 0;  // a UbxParserState value
  std::array<uint8_t, kPayloadBufferSize> PayloadBuffer{};
  int16_t PayloadIndex = 0;
  uint8_t MessageClass = 0;
  uint8_t MessageId = 0;
  int16_t PayloadLength = 0;
  uint8_t ChecksumA = 0;
  uint8_t ChecksumB = 0;
  UbxResync Resync;  // frames begun inside an unfinished frame
};

// The UBX frame parser: rebuilds receiver frames one byte at a time in its frame state.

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
// A sync pair inside an unfinished frame starts a further candidate (UbxResync above), so a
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

// The payload of the message the parser completed: PayloadLength bytes of PayloadBuffer. The
// parser never stores a negative or oversize length, but the buffer bounds the view anyway.
inline std::span<const uint8_t> UbxPayload(const UbxFrameState& state) {
  const auto length = std::min(static_cast<std::size_t>(std::max<int16_t>(state.PayloadLength, 0)),
                               state.PayloadBuffer.size());
  return std::span<const uint8_t>(state.PayloadBuffer).first(length);
}

// The receiver bytes of a read of the device's input reports: for every whole report of
// reportLength bytes whose data-present byte is set, in order, onBytes(bytes) with all its
// bytes from kReportFirstReceiverByte on. A trailing part of a report is left out, and so is
// every report too short to carry a receiver byte.
template <typename OnBytes>
void ForEachReceiverRun(std::span<const uint8_t> read, std::size_t reportLength,
                        OnBytes&& onBytes) {
  if (reportLength <= kReportFirstReceiverByte) return;
  const std::size_t reports = read.size() / reportLength;
  for (std::size_t c = 0; c < reports; ++c) {
    const std::span<const uint8_t> report = read.subspan(c * reportLength, reportLength);
    if (report[kReportDataPresentByte] != 0) onBytes(report.subspan(kReportFirstReceiverByte));
  }
}

// Copying a run of payload bytes while adding them to the running UBX checksums, sixteen bytes
// at a time where the processor has SSE2; the framing's run also stops after a sync byte.

// Copies n bytes from src to dst and adds them to checksums a and b as the byte-by-byte update
// would (a += byte; b += a for each byte in turn).
inline void CopyAndChecksum(const uint8_t* src, std::size_t n, uint8_t* dst, uint8_t& a,
                            uint8_t& b) {
  // Wider sums are exact modulo 256, so they are truncated only at the end.
  uint32_t sumA = a;
  uint32_t sumB = b;
  std::size_t i = 0;
#if defined(__SSE2__)
  if (n >= 16) {
    const __m128i zero = _mm_setzero_si128();
    // Over a block of 16 bytes x0..x15: a += sum of x; b += 16 x a (a before the block) +
    // 16 x0 + 15 x1 + ... + 1 x15.
    const __m128i firstWeights = _mm_setr_epi16(16, 15, 14, 13, 12, 11, 10, 9);
    const __m128i lastWeights = _mm_setr_epi16(8, 7, 6, 5, 4, 3, 2, 1);
    __m128i weighted = zero;
    for (; i + 16 <= n; i += 16) {
      const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), x);
      sumB += 16 * sumA;
      const __m128i sums = _mm_sad_epu8(x, zero);
      sumA += static_cast<uint32_t>(_mm_cvtsi128_si32(sums) + _mm_extract_epi16(sums, 4));
      weighted = _mm_add_epi32(weighted,
                               _mm_madd_epi16(_mm_unpacklo_epi8(x, zero), firstWeights));
      weighted = _mm_add_epi32(weighted, _mm_madd_epi16(_mm_unpackhi_epi8(x, zero), lastWeights));
    }
    weighted = _mm_add_epi32(weighted, _mm_shuffle_epi32(weighted, _MM_SHUFFLE(1, 0, 3, 2)));
    weighted = _mm_add_epi32(weighted, _mm_shuffle_epi32(weighted, _MM_SHUFFLE(2, 3, 0, 1)));
    sumB += static_cast<uint32_t>(_mm_cvtsi128_si32(weighted));
  }
#endif
  // The rest the same way in one stretch, so no byte waits for the sum of the one before it.
  const auto rest = static_cast<uint32_t>(n - i);
  uint32_t restSum = 0;
  uint32_t restWeighted = 0;
  for (uint32_t j = 0; j < rest; ++j) {
    const uint8_t x = src[i + j];
    dst[i + j] = x;
    restSum += x;
    restWeighted += (rest - j) * x;
  }
  sumB += rest * sumA + restWeighted;
  sumA += restSum;
  a = static_cast<uint8_t>(sumA);
  b = static_cast<uint8_t>(sumB);
}

#if defined(__SSE2__)
namespace detail {
inline uint32_t SumOfLanes64(__m128i v) {
  return static_cast<uint32_t>(_mm_cvtsi128_si32(v)) +
         static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_unpackhi_epi64(v, v)));
}
inline uint32_t SumOfLanes32(__m128i v) {
  v = _mm_add_epi32(v, _mm_shuffle_epi32(v, _MM_SHUFFLE(1, 0, 3, 2)));
  v = _mm_add_epi32(v, _mm_shuffle_epi32(v, _MM_SHUFFLE(2, 3, 0, 1)));
  return static_cast<uint32_t>(_mm_cvtsi128_si32(v));
}
// 16 x0 + 15 x1 + ... + 1 x15 over the bytes of x, in four 32-bit lanes.
inline __m128i WeightedBlockSum(__m128i x) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i firstWeights = _mm_setr_epi16(16, 15, 14, 13, 12, 11, 10, 9);
  const __m128i lastWeights = _mm_setr_epi16(8, 7, 6, 5, 4, 3, 2, 1);
  return _mm_add_epi32(_mm_madd_epi16(_mm_unpacklo_epi8(x, zero), firstWeights),
                       _mm_madd_epi16(_mm_unpackhi_epi8(x, zero), lastWeights));
}
}  // namespace detail
#endif

// Copies and sums, as CopyAndChecksum, the first n bytes from src, or fewer: the run ends after
// the first byte equal to stop. Returns how many bytes were taken. Up to readable bytes (at
// least n) may be read from src and up to dstRoom bytes (at least n) lie writable at dst, so the
// last piece of a run goes as one masked block of sixteen wherever both leave room; dst keeps
// its bytes beyond the run.
inline std::size_t CopyAndChecksumUpTo(const uint8_t* src, std::size_t n, std::size_t readable,
                                       uint8_t* dst, std::size_t dstRoom, uint8_t stop,
                                       uint8_t& a, uint8_t& b) {
  uint32_t sumA = a;
  uint32_t sumB = b;
  std::size_t i = 0;
#if defined(__SSE2__)
  const std::size_t blockRoom = readable < dstRoom ? readable : dstRoom;
  if (blockRoom >= 16 && n > 0) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i stopBytes = _mm_set1_epi8(static_cast<char>(stop));
    // Whole blocks without the stop byte. Over blocks 0..k-1, b gains 16 x a for each block (a as
    // it stood before it) plus the block's weighted sum; the sums stay in vectors to the end.
    __m128i blockSums = zero;   // the bytes of the blocks so far
    __m128i sumsBefore = zero;  // over the blocks, the bytes of the run before each
    __m128i weighted = zero;
    std::size_t blocks = 0;
    const std::size_t limit = n < blockRoom ? n : blockRoom;
    // Two blocks a turn while both are whole and free of the stop byte.
    while (i + 32 <= limit) {
      const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
      const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i + 16));
      const __m128i stops =
          _mm_or_si128(_mm_cmpeq_epi8(x, stopBytes), _mm_cmpeq_epi8(y, stopBytes));
      if (_mm_movemask_epi8(stops) != 0) break;
      _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), x);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i + 16), y);
      const __m128i sumX = _mm_sad_epu8(x, zero);
      // Before y come the blocks so far and x.
      sumsBefore = _mm_add_epi64(sumsBefore, _mm_add_epi64(_mm_add_epi64(blockSums, blockSums), sumX));
      blockSums = _mm_add_epi64(blockSums, _mm_add_epi64(sumX, _mm_sad_epu8(y, zero)));
      weighted = _mm_add_epi32(weighted, _mm_add_epi32(detail::WeightedBlockSum(x),
                                                       detail::WeightedBlockSum(y)));
      i += 32;
      blocks += 2;
    }
    while (i + 16 <= limit) {
      const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
      if (_mm_movemask_epi8(_mm_cmpeq_epi8(x, stopBytes)) != 0) break;
      _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), x);
      sumsBefore = _mm_add_epi64(sumsBefore, blockSums);
      blockSums = _mm_add_epi64(blockSums, _mm_sad_epu8(x, zero));
      weighted = _mm_add_epi32(weighted, detail::WeightedBlockSum(x));
      i += 16;
      ++blocks;
    }
    if (blocks > 0) {
      sumB += 16 * static_cast<uint32_t>(blocks) * sumA + 16 * detail::SumOfLanes64(sumsBefore) +
              detail::SumOfLanes32(weighted);
      sumA += detail::SumOfLanes64(blockSums);
    }
    // The rest, up to and with a stop byte, as one block of which only the first take bytes
    // count: byte j weighs take - j, its 16 - j less 16 - take; dst keeps its own bytes after.
    if (i < n && i + 16 <= blockRoom) {
      const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
      const std::size_t left = n - i;
      uint32_t take = left < 16 ? static_cast<uint32_t>(left) : 16;
      const auto stops =
          static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, stopBytes))) &
          ((1u << take) - 1);
      if (stops != 0) take = static_cast<uint32_t>(__builtin_ctz(stops)) + 1;
      const __m128i lanes = _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
      const __m128i keep = _mm_cmpgt_epi8(_mm_set1_epi8(static_cast<char>(take)), lanes);
      const __m128i kept = _mm_and_si128(x, keep);
      const __m128i old = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i),
                       _mm_or_si128(kept, _mm_andnot_si128(keep, old)));
      const uint32_t lastSum = detail::SumOfLanes64(_mm_sad_epu8(kept, zero));
      sumB += take * sumA + detail::SumOfLanes32(detail::WeightedBlockSum(kept)) -
              (16 - take) * lastSum;
      sumA += lastSum;
      i += take;
      n = i;
    }
  }
#endif
  // Near the end of the buffers, byte by byte.
  for (; i < n; ++i) {
    const uint8_t x = src[i];
    dst[i] = x;
    sumA += x;
    sumB += sumA;
    if (x == stop) {
      ++i;
      break;
    }
  }
  a = static_cast<uint8_t>(sumA);
  b = static_cast<uint8_t>(sumB);
  return i;
}

// Framing the receiver bytes of a whole read at once: the same frames, in the same order, with
// the same fields at each handled message as ParseUbxByte fed one byte at a time, but with the
// filler between frames skipped by memchr, a header or the checksum pair taken in one step, and
// each payload piece copied and summed in one loop.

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

// Frames the receiver bytes of a read as ForEachReceiverRun finds them. The receiver bytes are
// gathered a few reports at a time, so a payload runs on across reports in one piece.
template <typename OnMessage>
void FrameUbxReports(UbxFrameState& state, std::span<const uint8_t> read,
                     std::size_t reportLength, OnMessage&& onMessage) {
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
  ForEachReceiverRun(read, reportLength, [&](std::span<const uint8_t> bytes) {
    if (bytes.size() > kGathered) {
      frameGathered();
      FrameUbxBytes(state, bytes, onMessage);
      return;
    }
    if (filled + bytes.size() > kGathered) frameGathered();
    std::memcpy(gathered.data() + filled, bytes.data(), bytes.size());
    filled += bytes.size();
  });
  frameGathered();
}

}  // namespace qtx
