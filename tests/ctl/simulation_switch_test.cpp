// Where --simulate counts: as an option, never as the value of another option.
#include <gtest/gtest.h>

#include "ctl_app.h"

namespace qtx::ctl {
namespace {

// Checks when a command line or the environment asks for simulated devices. Each table row is put
// behind the program name and passed to SimulationRequested, which must tell the switch from the
// same word standing as another option's value or after a double dash. The environment variable is
// tested apart, with arguments that do not ask for simulation.
struct SwitchCase {
  // Becomes part of the GoogleTest name, so it must be unique and made of letters, digits and
  // underscores.
  const char* name;
  QStringList arguments;
  bool simulated;
};

class SimulationSwitchTest : public ::testing::TestWithParam<SwitchCase> {};

TEST_P(SimulationSwitchTest, CountsOnlyAsAnOption) {
  QStringList arguments{QStringLiteral("qtx-gpsdoctl")};
  arguments += GetParam().arguments;
  // Replaces any value inherited from the shell: a 1 there would ask for simulation by itself and
  // hide what the arguments do.
  qputenv("QTX_SIMULATE", "");
  EXPECT_EQ(SimulationRequested(arguments), GetParam().simulated);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SimulationSwitchTest,
    ::testing::Values(
        SwitchCase{"global", {"--simulate", "list"}, true},
        SwitchCase{"after_the_command", {"serve", "--simulate", "--serial", "QTX8A10473"}, true},
        SwitchCase{"serial_value", {"serve", "--serial", "--simulate"}, false},
        SwitchCase{"single_dash_serial_value", {"serve", "-serial", "--simulate"}, false},
        SwitchCase{"serial_with_equals_then_switch", {"serve", "--serial=QTX1", "--simulate"}, true},
        SwitchCase{"serial_equals_value", {"serve", "--serial=--simulate"}, false},
        SwitchCase{"pty_value", {"serve", "--pty", "--simulate"}, false},
        SwitchCase{"metrics_value", {"serve", "--metrics", "--simulate"}, false},
        SwitchCase{"count_value", {"watch", "--count", "--simulate"}, false},
        SwitchCase{"after_double_dash", {"set", "--", "--simulate"}, false},
        SwitchCase{"absent", {"list"}, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SimulationSwitchTest, TheEnvironmentAsksOnlyWithOne) {
  const QStringList arguments{QStringLiteral("qtx-gpsdoctl"), QStringLiteral("list")};
  qputenv("QTX_SIMULATE", "1");
  EXPECT_TRUE(SimulationRequested(arguments));
  qputenv("QTX_SIMULATE", "--simulate");
  EXPECT_FALSE(SimulationRequested(arguments));
  // Tests the missing variable and leaves none behind for later tests in the process.
  qunsetenv("QTX_SIMULATE");
  EXPECT_FALSE(SimulationRequested(arguments));
}

}  // namespace
}  // namespace qtx::ctl
