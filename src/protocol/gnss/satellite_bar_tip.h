// The tooltip of one bar of the satellite chart: which satellite it is and its signal.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "gnss/chart_shapes.h"

namespace qtx {

// The satellite a drawn bar stands for, kept from its NAV-SAT block.
struct BarSatellite {
  uint8_t gnssId = 0;
  uint8_t svId = 0;
  uint8_t cno = 0;  // dB-Hz
};

// The system's name for a UBX GNSS identifier ("GPS", "Galileo", ...); none for an unknown one.
std::optional<std::string> GnssSystemName(uint8_t gnssId);
// "GPS 12: 38 dB-Hz"; "System 9 satellite 7: 30 dB-Hz" for a system without a name.
std::string SatelliteBarText(const BarSatellite& satellite);

// "Average of 8 satellites: 37 dB-Hz", the average as the chart draws it; "1 satellite".
std::string AverageBarText(int satellites, int averageCno);
// Whether x, in twips of the chart's client area, lies in the average bar's column.
bool OverAverageBar(const RectShape& average, float x);

// The drawn bar (of the first drawn ones) whose column holds x, in twips of the chart's client
// area; the whole column counts, so a short bar is as easy to point at as a tall one.
std::optional<int> BarUnder(const std::array<RectShape, kBarCount>& bars, int drawn, float x);

}  // namespace qtx
