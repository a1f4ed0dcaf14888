// hidraw node paths: where the report descriptor lives, and the interface list without repeats.
#include "device/hidraw_paths.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qtx {
namespace {

TEST(HidrawPathsTest, ReportDescriptorPath) {
  struct Case {
    std::string name;
    std::string devicePath;
    std::optional<std::string> expected;
  };
  const std::vector<Case> cases = {
      {"first node", "/dev/hidraw0", "/sys/class/hidraw/hidraw0/device/report_descriptor"},
      {"two digits", "/dev/hidraw12", "/sys/class/hidraw/hidraw12/device/report_descriptor"},
      {"no number", "/dev/hidraw", std::nullopt},
      {"climbing out", "/dev/hidraw0/../../etc", std::nullopt},
      {"trailing text", "/dev/hidraw3x", std::nullopt},
      {"another device kind", "/dev/usb/hiddev0", std::nullopt},
      {"too many digits", "/dev/hidraw1234567890", std::nullopt},
      {"empty", "", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(HidrawReportDescriptorPath(c.devicePath), c.expected) << c.name;
  }
}

TEST(HidrawPathsTest, RepeatedPathsKeepTheirFirstPlace) {
  EXPECT_EQ(UniqueInOrder({"/dev/hidraw2", "/dev/hidraw0", "/dev/hidraw2", "/dev/hidraw1",
                           "/dev/hidraw0"}),
            (std::vector<std::string>{"/dev/hidraw2", "/dev/hidraw0", "/dev/hidraw1"}));
  EXPECT_TRUE(UniqueInOrder({}).empty());
}

}  // namespace
}  // namespace qtx
