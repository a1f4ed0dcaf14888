// NAV-PVT, NAV-CLOCK and NAV-SAT payloads at the offsets of the UBX protocol.
#include <algorithm>
#include <cmath>

#include "nav_solution.h"
#include "base/little_endian.h"

namespace qtx::sim {

// Turns one NavSolution into the byte layouts of the NAV messages. The builders share a scheme: a
// zero-filled vector of the message's length, then fields stored at fixed offsets, so bytes not
// written stay 0. Scaling from degrees and metres happens here once, with rounding to the nearest
// unit (51.4778161 degrees becomes 514778161); the builders copy integers already in message
// units. The results are bare payloads, without class, id or checksum.
ReceiverPosition ReceiverPosition::FromDegrees(double latDeg, double lonDeg, double heightM,
                                               double hMslM) {
  return ReceiverPosition{
      .lat = static_cast<int32_t>(std::lround(latDeg * 1e7)),
      .lon = static_cast<int32_t>(std::lround(lonDeg * 1e7)),
      .heightMm = static_cast<int32_t>(std::lround(heightM * 1000.0)),
      .hMslMm = static_cast<int32_t>(std::lround(hMslM * 1000.0)),
  };
}

uint8_t NavSolution::UsedCount() const {
  // Counted wide and capped, because the count field is one byte: 256 used satellites would
  // otherwise wrap to 0.
  unsigned used = 0;
  for (const SatelliteReport& s : satellites) used += s.Used() ? 1 : 0;
  return static_cast<uint8_t>(used > 255 ? 255 : used);
}

std::vector<uint8_t> NavPvtPayload(const NavSolution& s) {
  std::vector<uint8_t> p(kNavPvtLength, 0);
  PutU32(p, 0, s.iTow);
  PutU16(p, 4, static_cast<uint16_t>(s.utc.year));
  PutU8(p, 6, s.utc.month);
  PutU8(p, 7, s.utc.day);
  PutU8(p, 8, s.utc.hour);
  PutU8(p, 9, s.utc.minute);
  PutU8(p, 10, s.utc.second);
  PutU8(p, 11, s.valid);
  PutU32(p, 12, s.tAccNs);
  PutI32(p, 16, s.nano);
  PutU8(p, 20, s.fixType);
  PutU8(p, 21, s.flags);
  PutU8(p, 22, s.flags2);
  PutU8(p, 23, s.UsedCount());
  // Longitude goes first here, the reverse of the member order in ReceiverPosition.
  PutI32(p, 24, s.position.lon);
  PutI32(p, 28, s.position.lat);
  PutI32(p, 32, s.position.heightMm);
  PutI32(p, 36, s.position.hMslMm);
  PutU32(p, 40, s.hAccMm);
  PutU32(p, 44, s.vAccMm);
  // velN, velE, velD, gSpeed, headMot (48..67): a fixed antenna does not move.
  PutU32(p, 68, s.fix ? 120 : 20000);        // sAcc mm/s
  PutU32(p, 72, 18000000);  // headAcc 1e-5 deg: no heading at rest
  PutU16(p, 76, s.pDop);
  return p;
}

std::vector<uint8_t> NavClockPayload(const NavSolution& s) {
  std::vector<uint8_t> p(kNavClockLength, 0);
  PutU32(p, 0, s.iTow);
  PutI32(p, 4, s.clkBNs);
  PutI32(p, 8, s.clkDNsPerS);
  PutU32(p, 12, s.clockTAccNs);
  PutU32(p, 16, s.fAccPsPerS);
  return p;
}

std::vector<uint8_t> NavTimeGpsPayload(const NavSolution& s) {
  std::vector<uint8_t> p(kNavTimeGpsLength, 0);
  PutU32(p, 0, s.iTow);
  // The part of nano beyond the epoch's millisecond, which iTOW already holds.
  const auto msOfSecond = static_cast<int32_t>((s.unixMs % 1000 + 1000) % 1000);
  // For an epoch at .200 s with nano 200000017 this leaves 17 ns. Without the subtraction the 200
  // ms would be counted twice, once in iTOW and once here.
  const int32_t fraction = s.nano - msOfSecond * 1000000;
  PutI32(p, 4, std::clamp(fraction, -500000, 500000));
  PutI16(p, 8, static_cast<int16_t>(GpsWeek(s.unixMs)));
  PutU8(p, 10, static_cast<uint8_t>(kGpsLeapSeconds));
  // Time of week and week valid; the leap seconds too once the receiver has its fix.
  PutU8(p, 11, s.fix ? 0x07 : 0x03);
  PutU32(p, 12, s.tAccNs);
  return p;
}

std::vector<uint8_t> NavEoePayload(const NavSolution& s) {
  std::vector<uint8_t> p(kNavEoeLength, 0);
  PutU32(p, 0, s.iTow);
  return p;
}

std::vector<uint8_t> NavSatPayload(const NavSolution& s) {
  // The cap keeps the count byte and the number of blocks in agreement; satellites past the 255th
  // are left out of the message.
  const std::size_t count = std::min(s.satellites.size(), kNavSatMaxSatellites);
  std::vector<uint8_t> p(kNavSatHeaderLength + kNavSatBlockLength * count, 0);
  PutU32(p, 0, s.iTow);
  PutU8(p, 4, 1);  // message version
  PutU8(p, 5, static_cast<uint8_t>(count));
  for (std::size_t n = 0; n < count; ++n) {
    const SatelliteReport& sat = s.satellites[n];
    // Blocks follow the header without gaps: satellite 2 starts at 8 + 12 * 2 = 32.
    const std::size_t at = kNavSatHeaderLength + kNavSatBlockLength * n;
    PutU8(p, at + 0, sat.gnssId);
    PutU8(p, at + 1, sat.svId);
    PutU8(p, at + 2, sat.cno);
    PutU8(p, at + 3, static_cast<uint8_t>(sat.elev));
    PutI16(p, at + 4, sat.azim);
    PutI16(p, at + 6, sat.prRes);
    PutU32(p, at + 8, sat.flags);
  }
  return p;
}

}  // namespace qtx::sim
