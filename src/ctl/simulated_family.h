// The simulated family that --simulate runs against: the demo's two devices in real time, with
// receivers that hold their fix from the start and report their surveyed position exactly. Their
// UTC is the host's CLOCK_REALTIME, their 1 Hz epochs fall on the whole UTC seconds, and each
// epoch's messages leave the receiver the output latency after it, within the jitter.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "sim/demo_family.h"
#include "sim/replay_options.h"
#include "sim/sim_bus.h"
#include "sim/sim_clock.h"

namespace qtx::ctl {

inline constexpr double kDefaultSimulatedLatencyMs = 40;
inline constexpr double kDefaultSimulatedJitterMs = 2;

struct SimulatedTiming {
  double latencyMs = kDefaultSimulatedLatencyMs;
  double jitterMs = kDefaultSimulatedJitterMs;  // a uniform draw within +-jitterMs
};

// The timing from QTX_SIMULATE_LATENCY_MS and QTX_SIMULATE_JITTER_MS (milliseconds, fractions
// allowed, not negative; unset or empty: the defaults). Nothing, with why in error, for a value
// that is not such a number.
std::optional<SimulatedTiming> SimulatedTimingFromEnvironment(std::string& error);

class SimulatedFamily {
 public:
  explicit SimulatedFamily(SimulatedTiming timing = {});
  // One device, the two-output one, whose receiver plays recording.
  SimulatedFamily(sim::ReceiverRecording recording, sim::ReplayPace pace, SimulatedTiming timing = {});
  ~SimulatedFamily();
  SimulatedFamily(const SimulatedFamily&) = delete;
  SimulatedFamily& operator=(const SimulatedFamily&) = delete;

  sim::SimBus& Bus() { return bus_; }
  sim::SimClock& Clock() { return clock_; }
  const sim::DemoFamily& Devices() const { return devices_; }
  // Unplugs every device, or plugs every one in again (a fresh power-up, as on a real bus).
  void SetPlugged(bool plugged);

  // Writes what every device received, one line per report: the serial number and the report
  // in hexadecimal. Scripts and tests compare it with the window's bytes. False on a write error.
  bool WriteReceivedReports(const std::string& file) const;

 private:
  // Simulation time 0 and the whole UTC millisecond it stands for.
  struct Start {
    std::chrono::steady_clock::time_point steady;
    int64_t unixMs = 0;
  };
  static Start StartNow();

  Start start_;
  sim::RealClock clock_;
  sim::SimBus bus_;
  sim::DemoFamily devices_;
  bool replaying_ = false;
};

// The text WriteReceivedReports writes for one device.
std::string ReceivedReportsText(const std::u16string& serial, const sim::SimDevice& device);

}  // namespace qtx::ctl
