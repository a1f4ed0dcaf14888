// The simulated family that --simulate runs against: the demo's two devices in real time, with
// receivers that hold their fix from the start and report their surveyed position exactly.
#pragma once

#include <memory>
#include <string>

#include "sim/demo_family.h"
#include "sim/replay_options.h"
#include "sim/sim_bus.h"
#include "sim/sim_clock.h"

namespace qtx::ctl {

class SimulatedFamily {
 public:
  SimulatedFamily();
  // One device, the two-output one, whose receiver plays recording.
  SimulatedFamily(sim::ReceiverRecording recording, sim::ReplayPace pace);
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
  sim::RealClock clock_;
  sim::SimBus bus_;
  sim::DemoFamily devices_;
  bool replaying_ = false;
};

// The text WriteReceivedReports writes for one device.
std::string ReceivedReportsText(const std::u16string& serial, const sim::SimDevice& device);

}  // namespace qtx::ctl
