// Reproducible pseudo-randomness: the same seed and inputs give the same value on every platform.
#pragma once

#include <cstdint>

namespace qtx::sim {

// One SplitMix64 step: a well-mixed 64-bit value of x.
constexpr uint64_t Mix64(uint64_t x) {
  x += 0x9E3779B97F4A7C15ULL;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ULL;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBULL;
  return x ^ (x >> 31);
}

// A value in [0, 1) fixed by the seed and up to two further keys.
constexpr double Unit(uint64_t seed, uint64_t a, uint64_t b = 0) {
  const uint64_t h = Mix64(Mix64(Mix64(seed) ^ a) ^ (b * 0xD1B54A32D192ED03ULL));
  return static_cast<double>(h >> 11) * (1.0 / 9007199254740992.0);
}

// A value in [low, high).
constexpr double Between(double low, double high, uint64_t seed, uint64_t a, uint64_t b = 0) {
  return low + (high - low) * Unit(seed, a, b);
}

}  // namespace qtx::sim
