// Naming the satellite under the pointer in the chart.
#include "gnss/satellite_bar_tip.h"

#include <algorithm>

namespace qtx {

std::string GnssSystemName(uint8_t gnssId) {
  switch (gnssId) {
    case 0: return "GPS";
    case 1: return "SBAS";
    case 2: return "Galileo";
    case 3: return "BeiDou";
    case 4: return "IMES";
    case 5: return "QZSS";
    case 6: return "GLONASS";
    case 7: return "NavIC";
    default: return "GNSS " + std::to_string(gnssId);
  }
}

std::string SatelliteBarText(const BarSatellite& satellite) {
  return GnssSystemName(satellite.gnssId) + " " + std::to_string(satellite.svId) + ": " +
         std::to_string(satellite.cno) + " dB-Hz";
}

std::optional<int> BarUnder(const std::array<RectShape, kBarCount>& bars, int drawn, float x) {
  const int n = std::clamp(drawn, 0, kBarCount);
  for (int i = 0; i < n; ++i) {
    const RectShape& bar = bars[static_cast<std::size_t>(i)];
    if (x >= bar.left && x < bar.left + bar.width) return i;
  }
  return std::nullopt;
}

}  // namespace qtx
