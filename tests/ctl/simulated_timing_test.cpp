// The simulated receivers' timing from the environment: the defaults, fractions, and values that
// are no number of milliseconds refused before anything runs.
#include <QtGlobal>
#include <gtest/gtest.h>

#include <sstream>

#include "ctl_app.h"
#include "exit_codes.h"
#include "simulated_family.h"

namespace qtx::ctl {
namespace {

// Checks how the simulated latency and jitter are read from two environment variables, first by
// calling the reader directly, then through a run of the program. The environment is shared by the
// whole process, so TearDown clears both variables even after a failed ASSERT, and the next test
// starts from the defaults.
class SimulatedTimingTest : public ::testing::Test {
 protected:
  void TearDown() override {
    qunsetenv("QTX_SIMULATE_LATENCY_MS");
    qunsetenv("QTX_SIMULATE_JITTER_MS");
  }
};

TEST_F(SimulatedTimingTest, UnsetGivesFortyWithinTwoAndFractionsAreKept) {
  std::string error;
  std::optional<SimulatedTiming> timing = SimulatedTimingFromEnvironment(error);
  ASSERT_TRUE(timing);
  EXPECT_EQ(timing->latencyMs, 40.0);
  EXPECT_EQ(timing->jitterMs, 2.0);
  qputenv("QTX_SIMULATE_LATENCY_MS", "12.5");
  qputenv("QTX_SIMULATE_JITTER_MS", "0");
  timing = SimulatedTimingFromEnvironment(error);
  ASSERT_TRUE(timing);
  EXPECT_EQ(timing->latencyMs, 12.5);
  EXPECT_EQ(timing->jitterMs, 0.0);
}

TEST_F(SimulatedTimingTest, AValueThatIsNoNumberOfMillisecondsIsAUsageError) {
  // Being a number is not enough: -1, 1e9 and nan can all be read as doubles and are still
  // refused, while 40ms fails for its unit.
  for (const char* bad : {"forty", "-1", "1e9", "nan", "40ms"}) {
    qputenv("QTX_SIMULATE_JITTER_MS", bad);
    std::ostringstream out;
    std::ostringstream err;
    EXPECT_EQ(RunCtl({"qtx-gpsdoctl", "--simulate", "list"}, out, err, [] { return false; }),
              kExitUsage)
        << bad;
    EXPECT_NE(err.str().find("QTX_SIMULATE_JITTER_MS"), std::string::npos) << err.str();
    EXPECT_TRUE(out.str().empty()) << "nothing ran";
  }
}

}  // namespace
}  // namespace qtx::ctl
