// The simulated family the demo and the command line's simulation run against: a two-output and
// a single-output device on a roof in Greenwich.
#pragma once

#include <cstdint>

#include "sim_bus.h"

namespace qtx::sim {

inline constexpr char16_t kDemoTwoOutputSerial[] = u"QTX8A10473";
inline constexpr char16_t kDemoSingleOutputSerial[] = u"QTX10B20981";

struct DemoFamilyOptions {
  int64_t utcAtStartMs = 0;        // the UTC instant simulation time 0 stands for
  int32_t positionNoiseMm = 1500;  // 0: every fix reports exactly the surveyed position
  bool fixAtPowerUp = false;  // a receiver that kept its fix, rather than one a few seconds away
  double skyTimeScale = 1.0;  // > 1: the satellites rise and set that much faster (the demo)
  // The receivers' timing (sim/receiver_model.h's ReceiverConfig).
  double outputLatencyMs = 0;
  double outputJitterMs = 0;
  bool outputOnRateGrid = false;
};

struct DemoFamily {
  SimDevice* twoOutputs = nullptr;
  SimDevice* singleOutput = nullptr;
};

// The surveyed position the demo's receivers report, without noise.
ReceiverPosition DemoReceiverPosition();

// Plugs the two devices into bus, the two-output one first.
DemoFamily AddDemoFamily(SimBus& bus, const DemoFamilyOptions& options);

}  // namespace qtx::sim
