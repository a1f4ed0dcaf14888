// Keeps simulated devices and the simulation's state file in step: loading gives each device the
// settings, plugging and faults the file holds; every sync writes what changed here since the
// last one and takes over what other programs changed meanwhile, so that the demo window and
// runs of qtx-gpsdoctl --simulate share one family.
#pragma once

#include <string>
#include <vector>

#include "sim_bus.h"
#include "simulation_state.h"

namespace qtx::sim {

class FamilyStateSync {
 public:
  struct Member {
    SimDevice* device = nullptr;
    std::string serial;
    SimulatedDeviceState synced;  // as the file held it at the latest load or sync
    SimulatedDeviceState state;   // as it stays: plugging and faults changed here, for good
  };

  // The devices must be on bus and outlive this.
  FamilyStateSync(SimulationStateFile file, SimBus& bus, const std::vector<SimDevice*>& devices);

  const SimulationStateFile& File() const { return file_; }
  std::vector<Member>& Members() { return members_; }
  Member* Find(const SimDevice& device);

  // Gives every device the state the file holds (its power-up state where it names none).
  bool Load(std::string& error);
  // Writes the members that changed here, then applies what the file holds for the others.
  bool Sync(std::string& error);
  // Plugs the device in or out, and its faults that act on the device itself, as state says.
  void Apply(Member& member);

 private:
  SimulationStateFile file_;
  SimBus& bus_;
  std::vector<Member> members_;
};

}  // namespace qtx::sim
