// The simulated family that --simulate runs against: the demo's two devices in real time, with
// receivers that hold their fix from the start and report their surveyed position exactly. Their
// UTC is the host's CLOCK_REALTIME, their 1 Hz epochs fall on the whole UTC seconds, and each
// epoch's messages leave the receiver the output latency after it, within the jitter. Their
// settings, which of them are plugged in and their faults last from one run to the next in the
// simulation's state file (sim/simulation_state.h).
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "demo_family.h"
#include "family_state_sync.h"
#include "forwarding_hid_platform.h"
#include "replay_options.h"
#include "sim_bus.h"
#include "sim_clock.h"
#include "simulation_state.h"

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
  // Takes the devices' state from file; Error() says why when the file cannot be used.
  explicit SimulatedFamily(sim::SimulationStateFile file, SimulatedTiming timing = {});
  // One device, the two-output one, whose receiver plays recording.
  SimulatedFamily(sim::SimulationStateFile file, sim::ReceiverRecording recording,
                  sim::ReplayPace pace, SimulatedTiming timing = {});
  ~SimulatedFamily();
  SimulatedFamily(const SimulatedFamily&) = delete;
  SimulatedFamily& operator=(const SimulatedFamily&) = delete;

  const std::string& Error() const { return error_; }
  // The platform the commands use: the bus with the devices' faults applied.
  HidPlatform& Platform() { return faulty_; }
  sim::SimBus& Bus() { return bus_; }
  sim::SimClock& Clock() { return clock_; }
  const sim::DemoFamily& Devices() const { return devices_; }
  const sim::SimulationStateFile& File() const { return sync_->File(); }
  // The serial numbers of the family, plugged in or not.
  std::vector<std::string> Serials() const;
  // Nullptr for a serial the family does not have, in any letter case.
  sim::SimDevice* DeviceBySerial(const std::string& serial);

  // Unplugs every device, or plugs every one in again (a fresh power-up, as on a real bus), for
  // this run only.
  void SetPlugged(bool plugged);
  // Plugs one device in or out, for this run and the later ones.
  void SetPluggedToStay(sim::SimDevice& device, bool plugged);
  sim::SimulatedFaults& Faults(sim::SimDevice& device);

  // Writes what changed in this run to the state file and takes over what other programs
  // changed; false with Error() set on failure.
  bool Save();

  // Writes what every device received, one line per report: the serial number and the report
  // in hexadecimal. Scripts and tests compare it with the window's bytes. False on a write error.
  bool WriteReceivedReports(const std::string& file) const;

 private:
  using Member = sim::FamilyStateSync::Member;
  // The faults that act on calls: settings that do not stick, a silent receiver, an unplug.
  class FaultyPlatform final : public sim::ForwardingHidPlatform {
   public:
    explicit FaultyPlatform(SimulatedFamily& family)
        : ForwardingHidPlatform(family.bus_), family_(family) {}
    Handle Open(const std::string& path, bool overlapped) override;
    bool SetFeature(Handle handle, std::span<const uint8_t> report) override;
    bool Read(Handle handle, std::span<uint8_t> buffer, uint32_t& bytesRead) override;
    // The bus's own: its reads stay event-driven through the faults.
    int InputReadyDescriptor(Handle handle) override { return Inner().InputReadyDescriptor(handle); }

   private:
    Member* Behind(Handle handle);
    SimulatedFamily& family_;
    std::map<Handle, std::string> paths_;
  };

  // Simulation time 0 and the whole UTC millisecond it stands for.
  struct Start {
    std::chrono::steady_clock::time_point steady;
    int64_t unixMs = 0;
  };
  static Start StartNow();

  Member* MemberAt(const std::string& path);

  std::string error_;
  Start start_;
  sim::RealClock clock_;
  sim::SimBus bus_;
  sim::DemoFamily devices_;
  std::unique_ptr<sim::FamilyStateSync> sync_;
  bool replaying_ = false;
  FaultyPlatform faulty_{*this};
};

// The text WriteReceivedReports writes for one device.
std::string ReceivedReportsText(const std::u16string& serial, const sim::SimDevice& device);

}  // namespace qtx::ctl
