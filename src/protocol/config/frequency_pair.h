// The 32.32 fixed-point output frequency on the wire, and its text for the frequency boxes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include <QLocale>
#include <QString>

namespace qtx {

inline constexpr std::size_t kFrequencyPairBytes = 8;

// Frequency = integer + fraction / 2^32 Hz; on the wire the fraction word comes first.
struct FrequencyPair {
  uint32_t fraction = 0;  // units of 2^-32 Hz
  int32_t integer = 0;    // whole hertz, two's complement

  friend bool operator==(const FrequencyPair&, const FrequencyPair&) = default;
};

// The pair at bytes offset to offset + 7; nullopt when those bytes are not all inside bytes.
std::optional<FrequencyPair> ReadFrequencyPair(std::span<const uint8_t> bytes, std::size_t offset);

// The 8 wire bytes: fraction word then integer word, each little-endian.
std::array<uint8_t, kFrequencyPairBytes> EncodeFrequencyPair(FrequencyPair pair);

// The frequency in double precision: the fraction word read signed, divided by 65536 twice,
// plus 1 when negative, plus the integer word read signed.
double PairToDouble(FrequencyPair pair);

// The pair's frequency as shown in a frequency box: at most 15 significant digits, no trailing
// zeros, no separator for a whole number, the locale's decimal separator and minus sign, no
// group separators and never exponent notation.
QString PairToText(FrequencyPair pair, const QLocale& locale);

}  // namespace qtx
