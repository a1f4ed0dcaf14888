// The sky above the simulated antenna: a seeded, slowly turning set of satellites of five systems.
#pragma once

#include <cstdint>
#include <vector>

namespace qtx::sim {

// UBX GNSS identifiers; bit n of the device's constellation mask stands for identifier n.
enum class GnssId : uint8_t { Gps = 0, Sbas = 1, Galileo = 2, BeiDou = 3, Glonass = 6 };

constexpr uint8_t MaskBit(GnssId id) { return static_cast<uint8_t>(1u << static_cast<uint8_t>(id)); }

// One satellite above the horizon as the receiver's antenna sees it at an instant.
struct SkySatellite {
  std::size_t index = 0;  // stable position in the model, for per-satellite randomness
  GnssId gnss = GnssId::Gps;
  uint8_t svId = 0;
  double elevationDeg = 0.0;
  double azimuthDeg = 0.0;
  double cnoDbHz = 0.0;    // signal strength if tracked
  bool healthy = true;
  double acquireFraction = 0.0;  // when tracking starts, as a fraction of the fix time
};

class SkyModel {
 public:
  // orbitTimeScale > 1 runs the orbits that many times faster than real time (the demo's sky,
  // where satellites rise and set within minutes); the signal fades keep their pace.
  explicit SkyModel(uint64_t seed, double orbitTimeScale = 1.0);

  // Every satellite with an elevation of 0 degrees or more at unixMs, in the model's fixed order
  // (GPS, SBAS, Galileo, BeiDou, GLONASS; by satellite number within each).
  std::vector<SkySatellite> VisibleAt(int64_t unixMs) const;

 private:
  struct Orbit {
    GnssId gnss;
    uint8_t svId;
    double periodS;       // time between two culminations seen from the ground
    double phase;         // in cycles
    double peakElevDeg;   // negative offset included: passes below this never rise
    double azimuthStartDeg;
    double cnoBiasDb;
    double fadePeriodS;
    bool geostationary;
    bool healthy;
    double acquireFraction;
  };
  std::vector<Orbit> orbits_;
  double orbitTimeScale_ = 1.0;
};

}  // namespace qtx::sim
