// The demo's two simulated devices, shared by the demo window and the command line.
#include "demo_family.h"

#include "device/device_family.h"

namespace qtx::sim {

namespace {

// A receiver that finds its fix a few seconds after power-up. It navigates at 10 Hz, so a rate
// of one message in ten reports once a second.
ReceiverConfig RoofReceiver(uint64_t seed, int64_t fixAfterMs, const DemoFamilyOptions& options) {
  ReceiverConfig config;
  config.seed = seed;
  config.fixAfterMs = options.fixAtPowerUp ? 0 : fixAfterMs;
  config.solutionPeriodMs = 100;
  config.utcAtSimZeroMs = options.utcAtStartMs;
  config.position = DemoReceiverPosition();
  config.positionNoiseMm = options.positionNoiseMm;
  config.skyTimeScale = options.skyTimeScale;
  config.outputLatencyMs = options.outputLatencyMs;
  config.outputJitterMs = options.outputJitterMs;
  config.outputOnRateGrid = options.outputOnRateGrid;
  return config;
}

}  // namespace

ReceiverPosition DemoReceiverPosition() {
  return ReceiverPosition::FromDegrees(51.4778161, -0.0014670, 91.378, 45.678);
}

DemoFamily AddDemoFamily(SimBus& bus, const DemoFamilyOptions& options) {
  DemoFamily family;
  SimDevice& twoOutputs =
      bus.AddDevice(DeviceIdentity::ForModel(family::kProductId7308, kDemoTwoOutputSerial, 0x0108),
                    RoofReceiver(7308, 2500, options));
  twoOutputs.Settings().out1 = kTenMegahertz;
  twoOutputs.Settings().out2 = {0, 25'000'000};
  twoOutputs.Settings().antennaCurrent = 14;

  SimDevice& singleOutput = bus.AddDevice(
      DeviceIdentity::ForModel(family::kProductId7310, kDemoSingleOutputSerial, 0x0108),
      RoofReceiver(7310, 2000, options));
  singleOutput.Settings().out1 = kTenMegahertz;
  singleOutput.Settings().out2 = kTenMegahertz;
  singleOutput.Settings().fllMode = true;
  singleOutput.Settings().antennaCurrent = 11;

  family.twoOutputs = &twoOutputs;
  family.singleOutput = &singleOutput;
  return family;
}

}  // namespace qtx::sim
