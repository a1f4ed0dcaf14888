// A configuration read that goes wrong says why in the qtx.device log: the platform's reason, a
// device without feature reports, a report too short for the layout; a run of equal failures
// (the watch reads every few seconds) is logged once.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "support/log_capture.h"
#include "support/refusing_get_feature.h"
#include "support/window_fixture.h"

namespace qtx::testing {
namespace {

using Messages = std::vector<std::pair<std::string, std::string>>;

constexpr int kNever = 1 << 30;

struct FailureCase {
  std::string name;
  uint16_t featureReportLength;
  bool deviceRefuses;      // the simulated device fails the request; the bus keeps no reason
  int platformRefusesFrom; // the platform fails requests from this one on, with its reason
  std::optional<std::string> logged;  // after "<path>"; nothing logged when empty
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class ConfigReadLog : public WindowTest {
 protected:
  // The window on platform, with device opened on it and its settings loaded once.
  Messages LoadOn(HidPlatform& platform, sim::SimDevice& device) {
    Platform seams = sim.Seams();
    seams.hid = &platform;
    form = std::make_unique<TestableForm>(seams);
    OpenWithoutDiscovery(device);
    const LogCapture capture;
    form->LoadDeviceSettings();
    return DeviceMessages();
  }

  static Messages DeviceMessages() {
    Messages device;
    for (const auto& message : LogCapture::messages()) {
      if (message.first == "qtx.device") device.push_back(message);
    }
    return device;
  }
};

class ConfigReadFailure : public ConfigReadLog,
                          public ::testing::WithParamInterface<FailureCase> {};

TEST_P(ConfigReadFailure, IsLoggedWithItsReason) {
  const FailureCase& c = GetParam();
  sim::DeviceIdentity identity =
      sim::DeviceIdentity::ForModel(family::kProductId7308, u"QTX00001", 0x0108);
  identity.featureReportLength = c.featureReportLength;
  sim::SimDevice& device = sim.bus.AddDevice(identity);
  device.Faults().getFeatureFails = c.deviceRefuses;
  RefusingGetFeature platform(sim.bus, c.platformRefusesFrom);

  const Messages logged = LoadOn(platform, device);

  if (!c.logged) {
    EXPECT_EQ(logged, Messages{});
  } else {
    EXPECT_EQ(logged, (Messages{{"qtx.device", sim.bus.PathOf(device) + *c.logged}}));
  }
  // What the window does with the failed read stays as it was: the load completes.
  EXPECT_EQ(State().SettingsLoaded, kSet);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ConfigReadFailure,
    ::testing::Values(
        FailureCase{"ThePlatformsReason", 65, false, 1,
                    ": cannot read the configuration report: hid_get_feature_report: Broken pipe"},
        FailureCase{"APlatformWithoutReasons", 65, true, kNever,
                    ": cannot read the configuration report: the device refused the get-feature "
                    "request"},
        FailureCase{"NoFeatureReport", 0, false, kNever,
                    ": cannot read the configuration report: the device declares no feature "
                    "report"},
        FailureCase{"AShortReport", 20, false, kNever,
                    ": the device's feature report has 20 bytes, fewer than the 26 of the "
                    "configuration report: the settings past them read as 0"},
        FailureCase{"JustLongEnough", 26, false, kNever, std::nullopt},
        FailureCase{"AFullReport", 65, false, kNever, std::nullopt}),
    [](const auto& info) { return info.param.name; });

TEST_F(ConfigReadLog, ARunOfEqualFailuresIsLoggedOnceAndAnAnswerEndsTheRun) {
  sim::SimDevice& device = AddDevice();
  RefusingGetFeature platform(sim.bus, 1);
  ASSERT_EQ(LoadOn(platform, device).size(), 1u);

  const LogCapture capture;
  form->LoadDeviceSettings();
  EXPECT_EQ(DeviceMessages(), Messages{}) << "the same failure again";

  platform.Answer();
  form->LoadDeviceSettings();
  EXPECT_EQ(DeviceMessages(), Messages{});
  device.Faults().getFeatureFails = true;
  form->LoadDeviceSettings();
  EXPECT_EQ(DeviceMessages(),
            (Messages{{"qtx.device", sim.bus.PathOf(device) +
                                         ": cannot read the configuration report: the device "
                                         "refused the get-feature request"}}));
}

}  // namespace
}  // namespace qtx::testing
