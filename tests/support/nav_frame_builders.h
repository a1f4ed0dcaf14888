// Literal NAV frames for the window tests: payload fields written at their receiver offsets,
// framed with sync bytes and a Fletcher checksum computed here, independent of the simulator.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <vector>

#include "support/testable_form.h"
#include "support/ubx_oracles.h"

namespace qtx::testing::frames {

using Bytes = std::vector<uint8_t>;

inline void PutLe(Bytes& payload, std::size_t offset, uint32_t value, std::size_t size) {
  for (std::size_t i = 0; i < size; ++i) {
    payload.at(offset + i) = static_cast<uint8_t>(value >> (8 * i));
  }
}

// The NAV-PVT fields the window reads; the defaults are Greenwich on 2024-03-07 09:05:02.
struct Pvt {
  uint16_t year = 2024;
  uint8_t month = 3;
  uint8_t day = 7;
  uint8_t hour = 9;
  uint8_t min = 5;
  uint8_t sec = 2;
  uint8_t valid = 0x37;
  int32_t nano = 0;
  int32_t lon = -14670;
  int32_t lat = 514778161;
  int32_t hMSL = 45678;
};

// A full 92-byte NAV-PVT payload; the fields the window does not read carry plausible values.
inline Bytes NavPvtPayload(const Pvt& f) {
  Bytes p(92, 0);
  PutLe(p, 0, 205502000, 4);  // iTOW
  PutLe(p, 4, f.year, 2);
  p[6] = f.month;
  p[7] = f.day;
  p[8] = f.hour;
  p[9] = f.min;
  p[10] = f.sec;
  p[11] = f.valid;
  PutLe(p, 12, 25, 4);  // tAcc
  PutLe(p, 16, static_cast<uint32_t>(f.nano), 4);
  p[20] = 3;     // fixType 3D
  p[21] = 0x01;  // gnssFixOK
  p[23] = 9;     // numSV
  PutLe(p, 24, static_cast<uint32_t>(f.lon), 4);
  PutLe(p, 28, static_cast<uint32_t>(f.lat), 4);
  PutLe(p, 32, static_cast<uint32_t>(f.hMSL + 45700), 4);  // height above the ellipsoid
  PutLe(p, 36, static_cast<uint32_t>(f.hMSL), 4);
  return p;
}

inline Bytes NavClockPayload(int32_t clkD) {
  Bytes p(20, 0);
  PutLe(p, 0, 205502000, 4);  // iTOW
  PutLe(p, 4, 123456, 4);     // clkB
  PutLe(p, 8, static_cast<uint32_t>(clkD), 4);
  PutLe(p, 12, 30, 4);   // tAcc
  PutLe(p, 16, 500, 4);  // fAcc
  return p;
}

// One satellite as NAV-SAT lists it.
struct Sv {
  uint8_t cno = 0;
  int8_t elev = 0;
  bool used = false;
};

inline constexpr uint32_t kFlagsUsed = 0x1F;     // quality 7 and svUsed (bit 3)
inline constexpr uint32_t kFlagsNotUsed = 0x17;  // the same without svUsed

// A NAV-SAT payload with one block per satellite; numSvs says that many unless told otherwise.
inline Bytes NavSatPayload(const std::vector<Sv>& satellites,
                           std::optional<uint8_t> numSvs = std::nullopt) {
  Bytes p(8 + 12 * satellites.size(), 0);
  PutLe(p, 0, 205502000, 4);  // iTOW
  p[4] = 1;                   // version
  p[5] = numSvs.value_or(static_cast<uint8_t>(satellites.size()));
  for (std::size_t n = 0; n < satellites.size(); ++n) {
    const std::size_t base = 8 + 12 * n;
    p[base + 0] = 0;                             // gnssId GPS
    p[base + 1] = static_cast<uint8_t>(n + 1);   // svId
    p[base + 2] = satellites[n].cno;
    p[base + 3] = static_cast<uint8_t>(satellites[n].elev);
    PutLe(p, base + 4, 180, 2);  // azim
    PutLe(p, base + 8, satellites[n].used ? kFlagsUsed : kFlagsNotUsed, 4);
  }
  return p;
}

// B5 62, class, id, length (LE), payload, checksum A, B.
inline Bytes Frame(uint8_t messageClass, uint8_t messageId, const Bytes& payload) {
  return UbxFrame(messageClass, messageId, payload);
}

inline Bytes NavPvtFrame(const Pvt& fields) { return Frame(0x01, 0x07, NavPvtPayload(fields)); }
inline Bytes NavSatFrame(const std::vector<Sv>& satellites,
                         std::optional<uint8_t> numSvs = std::nullopt) {
  return Frame(0x01, 0x35, NavSatPayload(satellites, numSvs));
}

// Hands the bytes to the window's frame parser one at a time, as the poll loop does.
inline void Feed(TestableForm& form, const Bytes& bytes) {
  for (const uint8_t b : bytes) form.ParseUbxByte(b);
}

}  // namespace qtx::testing::frames
