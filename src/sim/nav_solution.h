// One navigation solution of the simulated receiver and the NAV payloads it is reported in.
#pragma once

#include <cstdint>
#include <vector>

#include "utc_time.h"

namespace qtx::sim {

// A position in the units NAV-PVT carries them in.
struct ReceiverPosition {
  int32_t lat = 0;       // 1e-7 degree, north positive
  int32_t lon = 0;       // 1e-7 degree, east positive
  int32_t heightMm = 0;  // above the ellipsoid
  int32_t hMslMm = 0;    // above mean sea level

  static ReceiverPosition FromDegrees(double latDeg, double lonDeg, double heightM, double hMslM);
  friend bool operator==(const ReceiverPosition&, const ReceiverPosition&) = default;
};

// One satellite as NAV-SAT lists it.
struct SatelliteReport {
  uint8_t gnssId = 0;
  uint8_t svId = 0;
  uint8_t cno = 0;     // dBHz
  int8_t elev = 0;     // degrees
  int16_t azim = 0;    // degrees
  int16_t prRes = 0;   // 0.1 m
  uint32_t flags = 0;  // bit 3 svUsed

  bool Used() const { return (flags & kFlagUsed) != 0; }
  static constexpr uint32_t kFlagUsed = 1u << 3;
};

struct NavSolution {
  int64_t unixMs = 0;  // the solution's epoch
  uint32_t iTow = 0;
  UtcDateTime utc;     // second of the epoch, rounded as NAV-PVT reports it
  int32_t nano = 0;    // ns from utc to the epoch, may be negative
  uint32_t tAccNs = 0;
  uint8_t valid = 0;
  bool fix = false;
  uint8_t fixType = 0;
  uint8_t flags = 0;
  uint8_t flags2 = 0;
  ReceiverPosition position;
  uint32_t hAccMm = 0;
  uint32_t vAccMm = 0;
  uint16_t pDop = 0;  // 0.01
  int32_t clkBNs = 0;
  int32_t clkDNsPerS = 0;
  uint32_t clockTAccNs = 0;
  uint32_t fAccPsPerS = 0;
  std::vector<SatelliteReport> satellites;

  uint8_t UsedCount() const;
};

inline constexpr std::size_t kNavPvtLength = 92;
inline constexpr std::size_t kNavClockLength = 20;
inline constexpr std::size_t kNavTimeGpsLength = 16;
inline constexpr std::size_t kNavEoeLength = 4;
inline constexpr std::size_t kNavSatHeaderLength = 8;
inline constexpr std::size_t kNavSatBlockLength = 12;
inline constexpr std::size_t kNavSatMaxSatellites = 255;  // numSvs is one byte

std::vector<uint8_t> NavPvtPayload(const NavSolution& solution);
std::vector<uint8_t> NavClockPayload(const NavSolution& solution);
std::vector<uint8_t> NavSatPayload(const NavSolution& solution);
std::vector<uint8_t> NavTimeGpsPayload(const NavSolution& solution);
std::vector<uint8_t> NavEoePayload(const NavSolution& solution);

}  // namespace qtx::sim
