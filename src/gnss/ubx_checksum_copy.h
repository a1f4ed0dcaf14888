// Copying a run of payload bytes while adding them to the running UBX checksums, sixteen bytes
// at a time where the processor has SSE2.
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

}  // namespace qtx
