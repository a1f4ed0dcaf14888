// Copying a run of payload bytes while adding them to the running UBX checksums, sixteen bytes
// at a time where the processor has SSE2; the framing's run also stops after a sync byte.
#pragma once

#include <cstddef>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace qtx {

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

}  // namespace qtx
