// The demo's faster sky: the orbits run faster, the signal fades keep their pace, and the
// satellites in use change within a minute.
#include <gtest/gtest.h>

#include <set>

#include "receiver_model.h"
#include "sky_model.h"

namespace qtx::sim {
namespace {

constexpr int64_t kT = 1'709'802'300'000;  // 2024-03-07T09:05:00Z

TEST(SkyTimeScale, AFasterSkyIsTheRealSkyLaterOn) {
  const SkyModel real(7308);
  const SkyModel fast(7308, 20.0);
  // Twenty times as fast: the orbits stand where the real sky's stand at twenty times the time.
  const std::vector<SkySatellite> a = fast.VisibleAt(kT);
  const std::vector<SkySatellite> b = real.VisibleAt(kT * 20);
  std::size_t compared = 0;
  for (const SkySatellite& s : a) {
    for (const SkySatellite& t : b) {
      if (s.index != t.index) continue;
      ++compared;
      EXPECT_NEAR(s.elevationDeg, t.elevationDeg, 1e-6) << int(s.svId);
      EXPECT_NEAR(s.azimuthDeg, t.azimuthDeg, 1e-6) << int(s.svId);
    }
  }
  EXPECT_GT(compared, 10u);
}

// The number of satellites used at each second of a minute.
std::set<int> UsedCountsOverAMinute(double skyTimeScale) {
  ReceiverConfig config;
  config.seed = 7308;
  config.fixAfterMs = 0;
  config.skyTimeScale = skyTimeScale;
  const ReceiverModel receiver(config);
  std::set<int> counts;
  for (int64_t s = 600; s < 660; ++s) counts.insert(receiver.SolutionAt(s * 1000).UsedCount());
  return counts;
}

TEST(SkyTimeScale, TheDemosSkyChangesTheSatellitesUsedWithinAMinute) {
  EXPECT_GE(UsedCountsOverAMinute(20.0).size(), 2u);
  EXPECT_LE(UsedCountsOverAMinute(1.0).size(), 2u) << "the real sky changes slowly";
}

}  // namespace
}  // namespace qtx::sim
