// Navigation epochs as the simulated receiver encodes them, one a second, each in a full read of
// its own (NAV-PVT, NAV-CLOCK, NAV-SAT, then idle filler), for the tick benchmarks that need a
// new epoch in every read.
#pragma once

#include <cstdint>
#include <vector>

#include "capture.h"
#include "nav_solution.h"
#include "ubx_encoder.h"
#include "utc_time.h"

namespace qtx::bench {

inline constexpr int64_t kFirstEpochMs = 1'709'802'300'000;  // 2024-03-07T09:05:00Z

struct EpochShape {
  int satellites = 25;  // in view; two in three of them used
  // Whether the receiver moves: each epoch then reports a position a few decimetres on, so the
  // position caption changes with every epoch as the time caption does.
  bool moving = false;
};

// Epoch i of a receiver of that shape; the C/N0 of every satellite changes from epoch to epoch.
inline sim::NavSolution EpochSolution(int i, const EpochShape& shape = {}) {
  sim::NavSolution s;
  const int64_t unixMs = kFirstEpochMs + static_cast<int64_t>(i) * 1000;
  s.unixMs = unixMs;
  s.iTow = sim::GpsTimeOfWeekMs(unixMs);
  s.utc = sim::UtcFromUnixMs(unixMs);
  s.valid = 0x37;
  s.fix = true;
  s.fixType = 3;
  s.flags = 0x01;
  const double step = shape.moving ? i : 0;
  s.position = sim::ReceiverPosition::FromDegrees(51.4778161 + step * 3.1e-6,
                                                  -0.0014670 + step * 4.7e-6,
                                                  91.378 + step * 0.7, 45.678 + step * 0.7);
  s.clkDNsPerS = -120 + i % 40;
  for (int n = 0; n < shape.satellites; ++n) {
    sim::SatelliteReport sat;
    sat.gnssId = static_cast<uint8_t>(n % 4);
    sat.svId = static_cast<uint8_t>(1 + n);
    sat.cno = static_cast<uint8_t>(20 + (n * 7 + i) % 28);
    sat.elev = static_cast<int8_t>(10 + n * 3);
    sat.azim = static_cast<int16_t>(n * 14);
    sat.flags = (n % 3 != 0) ? sim::SatelliteReport::kFlagUsed | 0x07 : 0x04;
    s.satellites.push_back(sat);
  }
  return s;
}

// count full reads, read i holding epoch i.
inline std::vector<std::vector<uint8_t>> EpochReads(int count, const EpochShape& shape = {}) {
  std::vector<std::vector<uint8_t>> reads;
  for (int i = 0; i < count; ++i) {
    const sim::NavSolution s = EpochSolution(i, shape);
    std::vector<uint8_t> bytes;
    for (const auto& frame : {sim::ubx::EncodeFrame(0x01, 0x07, sim::NavPvtPayload(s)),
                              sim::ubx::EncodeFrame(0x01, 0x22, sim::NavClockPayload(s)),
                              sim::ubx::EncodeFrame(0x01, 0x35, sim::NavSatPayload(s))}) {
      bytes.insert(bytes.end(), frame.begin(), frame.end());
    }
    bytes.resize(kReceiverBytesPerReport * kReportsPerFullRead, 0xFF);
    std::size_t offset = 0;
    reads.push_back(FullRead(bytes, offset));
  }
  return reads;
}

}  // namespace qtx::bench
