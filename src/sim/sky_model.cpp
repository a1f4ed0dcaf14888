// A simple orbit picture: each satellite rises and sets on a sine of its own period and phase.
#include "sky_model.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "seeded_noise.h"

namespace qtx::sim {
namespace {

struct Constellation {
  GnssId gnss;
  uint8_t firstSv;
  uint8_t lastSv;
  uint8_t satellites;  // how many of the numbers firstSv..lastSv are in orbit
  double periodHours;
};

constexpr std::array kConstellations{
    Constellation{GnssId::Gps, 1, 32, 31, 11.967},
    Constellation{GnssId::Galileo, 1, 36, 24, 14.08},
    Constellation{GnssId::BeiDou, 19, 46, 24, 12.87},
    Constellation{GnssId::Glonass, 1, 24, 24, 11.26},
};

constexpr std::array<uint8_t, 11> kSbasNumbers{120, 121, 123, 124, 126, 127, 128, 131, 133, 136, 138};
constexpr int kSbasSatellites = 3;
constexpr double kHorizonOffsetDeg = 30.0;  // how far below the horizon the lowest point of a pass lies
constexpr double kTwoPi = 2.0 * std::numbers::pi;

// Gives the order promised for VisibleAt, which differs from the numeric identifiers: Sbas is 1 in
// both, but Glonass is 6 there and 4 here. An unlisted identifier sorts last.
int GnssOrder(GnssId id) {
  switch (id) {
    case GnssId::Gps: return 0;
    case GnssId::Sbas: return 1;
    case GnssId::Galileo: return 2;
    case GnssId::BeiDou: return 3;
    case GnssId::Glonass: return 4;
  }
  return 5;
}

}  // namespace

// The running key numbers both the dropped slots and the satellites kept, so changing the table or
// the order of the loops shifts the draws of everything that follows and yields another sky for
// the same seed.
SkyModel::SkyModel(uint64_t seed, double orbitTimeScale) : orbitTimeScale_(orbitTimeScale) {
  uint64_t key = 0;
  for (const Constellation& c : kConstellations) {
    // Leave out a seeded choice of numbers so that not every slot is in orbit.
    const int slots = c.lastSv - c.firstSv + 1;
    std::vector<uint8_t> numbers;
    for (int i = 0; i < slots; ++i) numbers.push_back(static_cast<uint8_t>(c.firstSv + i));
    while (static_cast<int>(numbers.size()) > c.satellites) {
      // Unit must stay below 1 for the index to be valid. Galileo, with 36 slots and 24
      // satellites, goes through this twelve times; Glonass, with 24 of each, never does.
      const auto drop = static_cast<std::size_t>(Unit(seed, 1000 + key++) * numbers.size());
      numbers.erase(numbers.begin() + static_cast<std::ptrdiff_t>(drop));
    }
    for (uint8_t sv : numbers) {
      // One key per satellite; the last argument of each draw keeps its properties independent of
      // one another.
      const uint64_t k = key++;
      orbits_.push_back(Orbit{
          .gnss = c.gnss,
          .svId = sv,
          .periodS = c.periodHours * 3600.0 * Between(0.98, 1.02, seed, k, 1),
          .phase = Unit(seed, k, 2),
          .peakElevDeg = Between(22.0, 88.0, seed, k, 3),
          .azimuthStartDeg = Between(0.0, 360.0, seed, k, 4),
          .cnoBiasDb = Between(-3.0, 3.0, seed, k, 5),
          .fadePeriodS = Between(90.0, 400.0, seed, k, 6),
          .geostationary = false,
          .healthy = true,
          .acquireFraction = Between(0.3, 1.5, seed, k, 7),
      });
    }
  }
  // One GPS satellite is flagged unhealthy, as usually one is.
  const auto sick = static_cast<std::size_t>(Unit(seed, 2000) * kConstellations[0].satellites);
  // Must run before the sort and with GPS first in the table: only then are the first 31 orbits
  // the GPS ones. A draw of 0.5 gives 15.5, so index 15.
  orbits_[sick].healthy = false;

  std::vector<uint8_t> sbas(kSbasNumbers.begin(), kSbasNumbers.end());
  for (int i = 0; i < kSbasSatellites; ++i) {
    const uint64_t k = key++;
    const auto pick = static_cast<std::size_t>(Unit(seed, k, 8) * sbas.size());
    const uint8_t sv = sbas[pick];
    // Removing the pick keeps a number from being drawn twice.
    sbas.erase(sbas.begin() + static_cast<std::ptrdiff_t>(pick));
    orbits_.push_back(Orbit{
        .gnss = GnssId::Sbas,
        .svId = sv,
        .periodS = 86164.0,
        .phase = 0.0,
        .peakElevDeg = Between(18.0, 36.0, seed, k, 3),
        .azimuthStartDeg = Between(145.0, 220.0, seed, k, 4),
        .cnoBiasDb = Between(-4.0, 0.0, seed, k, 5),
        .fadePeriodS = Between(200.0, 600.0, seed, k, 6),
        .geostationary = true,
        .healthy = true,
        .acquireFraction = Between(0.5, 1.5, seed, k, 7),
    });
  }
  // From here on a satellite's position is its index in SkySatellite, so the order must not change
  // afterwards.
  std::stable_sort(orbits_.begin(), orbits_.end(), [](const Orbit& a, const Orbit& b) {
    if (GnssOrder(a.gnss) != GnssOrder(b.gnss)) return GnssOrder(a.gnss) < GnssOrder(b.gnss);
    return a.svId < b.svId;
  });
}

std::vector<SkySatellite> SkyModel::VisibleAt(int64_t unixMs) const {
  const double t = static_cast<double>(unixMs) / 1000.0;
  std::vector<SkySatellite> visible;
  for (std::size_t i = 0; i < orbits_.size(); ++i) {
    const Orbit& o = orbits_[i];
    double elevation = o.peakElevDeg;
    double azimuth = o.azimuthStartDeg;
    if (!o.geostationary) {
      // Only the fraction of the cycle count matters; dropping whole turns keeps the angle between
      // 0 and two pi however large the time is.
      const double cycles = t * orbitTimeScale_ / o.periodS + o.phase;
      const double angle = kTwoPi * (cycles - std::floor(cycles));
      // With a peak of 60 this is 90 * sin(angle) - 30: it crosses the horizon where the sine is
      // 1/3, near 19.5 and 160.5 degrees, so the satellite is up for about 39 percent of its
      // period.
      elevation = (o.peakElevDeg + kHorizonOffsetDeg) * std::sin(angle) - kHorizonOffsetDeg;
      // The azimuth jumps back by 270 degrees when the fraction wraps to 0, but the elevation is
      // then -30, so the jump is never visible.
      azimuth = o.azimuthStartDeg + 270.0 * (cycles - std::floor(cycles));
    }
    if (elevation < 0.0) continue;
    azimuth = std::fmod(azimuth, 360.0);
    // Uses the unscaled time, so a faster sky does not fade faster.
    const double fade = 1.5 * std::sin(kTwoPi * t / o.fadePeriodS + o.phase * 7.0);
    const double sinElevation = std::sin(elevation * std::numbers::pi / 180.0);
    // Before bias and fade this gives 14 at the horizon, about 37.3 at 30 degrees and 47 overhead.
    const double cno = 14.0 + 33.0 * std::sqrt(std::max(sinElevation, 0.0)) + o.cnoBiasDb + fade;
    visible.push_back(SkySatellite{
        .index = i,
        .gnss = o.gnss,
        .svId = o.svId,
        .elevationDeg = elevation,
        .azimuthDeg = azimuth,
        .cnoDbHz = std::clamp(cno, 0.0, 52.0),
        .healthy = o.healthy,
        .acquireFraction = o.acquireFraction,
    });
  }
  return visible;
}

}  // namespace qtx::sim
