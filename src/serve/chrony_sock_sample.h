// chronyd's SOCK reference-clock datagram: a struct sock_sample as chronyd is built on 64-bit
// Linux, native byte order (little-endian here), 40 bytes; chronyd drops any other length.
//   0 tv_sec (int64)  8 tv_usec (int64)  16 offset (double, s)  24 pulse (int32)
//  28 leap (int32)   32 padding (int32)  36 magic 0x534f434b (int32)
#pragma once

#include <array>
#include <cstdint>

#include "time_sample.h"

namespace qtx::serve {

inline constexpr std::size_t kSockSampleLength = 40;
inline constexpr uint32_t kSockSampleMagic = 0x534f434b;

// The sample as one datagram; pulse 0 (a whole time, not a bare pulse).
std::array<uint8_t, kSockSampleLength> EncodeSockSample(const TimeSample& sample);

}  // namespace qtx::serve
