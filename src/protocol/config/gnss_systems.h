// The satellite systems of the GNSS selection: each one's bit in the device's mask, and the
// rule that GLONASS and BeiDou go together only without the other three.
#pragma once

#include <array>
#include <cstdint>

namespace qtx {

struct GnssSystemInfo {
  uint8_t bit;       // the system's bit in the mask (bit n: UBX GNSS identifier n)
  const char* key;   // lower-case name for the command line and settings files
  const char* name;  // the name the window's box shows
};

// In the order of the window's boxes, top to bottom.
inline constexpr std::array<GnssSystemInfo, 5> kGnssSystems = {{
    {0x01, "gps", "GPS"},
    {0x02, "sbas", "SBAS"},
    {0x04, "galileo", "Galileo"},
    {0x08, "beidou", "BeiDou"},
    {0x40, "glonass", "GLONASS"},
}};

inline constexpr uint8_t kGnssGpsBit = kGnssSystems[0].bit;
inline constexpr uint8_t kGnssSbasBit = kGnssSystems[1].bit;
inline constexpr uint8_t kGnssGalileoBit = kGnssSystems[2].bit;
inline constexpr uint8_t kGnssBeiDouBit = kGnssSystems[3].bit;
inline constexpr uint8_t kGnssGlonassBit = kGnssSystems[4].bit;

// GPS, SBAS and Galileo: any of them rules out GLONASS and BeiDou together.
inline constexpr uint8_t kPrimaryGnssBits = kGnssGpsBit | kGnssSbasBit | kGnssGalileoBit;
// GLONASS and BeiDou, the pair that goes together only alone.
inline constexpr uint8_t kPairedGnssBits = kGnssBeiDouBit | kGnssGlonassBit;
// Every bit a box stands for.
inline constexpr uint8_t kAllGnssBits = kPrimaryGnssBits | kPairedGnssBits;

// True when the mask obeys the exclusion rule: GLONASS and BeiDou are selected together only
// without GPS, SBAS and Galileo. Bits no box stands for are not looked at.
bool GnssMaskObeysRules(uint8_t mask);

// The selection the window ends with when a device reports `mask` (the box rules applied as
// loading applies them): only the boxes' bits, and GLONASS wins over BeiDou beside any of GPS,
// SBAS and Galileo, as its box is set last.
uint8_t ApplyGnssExclusionRules(uint8_t mask);

}  // namespace qtx
