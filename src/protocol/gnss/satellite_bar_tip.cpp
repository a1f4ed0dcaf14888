// Naming the satellite under the pointer in the chart.
#include "gnss/satellite_bar_tip.h"

#include <algorithm>

#include "config/gnss_systems.h"

namespace qtx {

std::optional<std::string> GnssSystemName(uint8_t gnssId) {
  // The systems the device can select, by their bit (bit n: GNSS identifier n).
  for (const GnssSystemInfo& system : kGnssSystems) {
    if (gnssId < 8 && system.bit == (1u << gnssId)) return system.name;
  }
  // Systems a receiver may also report without a box of their own.
  switch (gnssId) {
    case 4: return "IMES";
    case 5: return "QZSS";
    case 7: return "NavIC";
    default: return std::nullopt;
  }
}

std::string SatelliteBarText(const BarSatellite& satellite) {
  const std::optional<std::string> name = GnssSystemName(satellite.gnssId);
  const std::string who = name ? *name + " " + std::to_string(satellite.svId)
                               : "System " + std::to_string(satellite.gnssId) + " satellite " +
                                     std::to_string(satellite.svId);
  return who + ": " + std::to_string(satellite.cno) + " dB-Hz";
}

std::optional<int> BarUnder(const std::array<RectShape, kBarCount>& bars, int drawn, float x) {
  const int n = std::clamp(drawn, 0, kBarCount);
  for (int i = 0; i < n; ++i) {
    const RectShape& bar = bars[static_cast<std::size_t>(i)];
    if (x >= bar.left && x < bar.left + bar.width) return i;
  }
  return std::nullopt;
}

std::string AverageBarText(int satellites, int averageCno) {
  return "Average of " + std::to_string(satellites) +
         (satellites == 1 ? " satellite: " : " satellites: ") + std::to_string(averageCno) +
         " dB-Hz";
}

bool OverAverageBar(const RectShape& average, float x) {
  return average.visible && x >= average.left && x < average.left + average.width;
}

}  // namespace qtx
