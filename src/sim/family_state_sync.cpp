// Simulated devices kept in step with the state file.
#include "family_state_sync.h"

#include <QString>
#include <limits>

namespace qtx::sim {

namespace {

// Far beyond any run: a receiver that never finds its fix.
constexpr int64_t kNeverFixMs = std::numeric_limits<int64_t>::max() / 4;

}  // namespace

FamilyStateSync::FamilyStateSync(SimulationStateFile file, SimBus& bus,
                                 const std::vector<SimDevice*>& devices)
    : file_(std::move(file)), bus_(bus) {
  for (SimDevice* device : devices) {
    Member member;
    member.device = device;
    member.serial = QString::fromStdU16String(device->Identity().serial).toStdString();
    // The device's present settings are the baseline, so only later changes count as made here.
    member.synced.settings = device->Settings();
    member.state = member.synced;
    members_.push_back(member);
  }
}

FamilyStateSync::Member* FamilyStateSync::Find(const SimDevice& device) {
  for (Member& member : members_) {
    if (member.device == &device) return &member;
  }
  return nullptr;
}

// Brings the device's faults and plugged state in line with member.state; settings are not touched
// here, so callers copy them first.
void FamilyStateSync::Apply(Member& member) {
  SimDevice& device = *member.device;
  device.SetAntennaShorted(member.state.faults.antennaShorted);
  device.SetSignalLost(member.state.faults.signalLost);
  if (member.state.faults.noFix) device.Receiver().SetFixAfterMs(kNeverFixMs);
  if (bus_.IsPlugged(device) != member.state.plugged) {
    if (member.state.plugged) {
      bus_.Plug(device);
    } else {
      bus_.Unplug(device);
    }
  }
}

bool FamilyStateSync::Load(std::string& error) {
  const std::optional<SimulatedFamilyState> saved = file_.Load(error);
  if (!saved) return false;
  for (Member& member : members_) {
    // A device the file does not mention keeps its baseline from the constructor.
    if (const auto it = saved->find(member.serial); it != saved->end()) {
      member.synced = it->second;
      member.state = it->second;
      member.device->Settings() = it->second.settings;
    }
    Apply(member);
  }
  return true;
}

// Works as a three-way merge: synced is the last agreed state, member.state is this program's, and
// the file holds what others wrote. If both sides changed the same device, this program's whole
// entry wins.
bool FamilyStateSync::Sync(std::string& error) {
  bool changedHere = false;
  for (Member& member : members_) {
    // Settings may have been changed directly on the device, so they are fetched before the
    // comparison.
    member.state.settings = member.device->Settings();
    changedHere = changedHere || !(member.state == member.synced);
  }
  std::optional<SimulatedFamilyState> now;
  if (!changedHere) {
    now = file_.Load(error);
  } else if (!file_.Update(
                 [this, &now](SimulatedFamilyState& state) {
                   for (const Member& member : members_) {
                     // Only devices changed here are written, which leaves other programs' entries
                     // for the rest as they are.
                     if (!(member.state == member.synced)) state[member.serial] = member.state;
                   }
                   now = state;
                 },
                 error)) {
    // synced is still the old state, so the next call sees the same changes and tries to write
    // them again.
    return false;
  }
  if (!now) return false;
  for (Member& member : members_) {
    const auto it = now->find(member.serial);
    // An entry just written from here equals member.state and is skipped; a difference can only be
    // for a device left unchanged here.
    if (it != now->end() && !(it->second == member.state)) {
      // Another program changed this device since.
      member.state = it->second;
      member.device->Settings() = it->second.settings;
      Apply(member);
    }
    // Both sides agree now, so the next call measures changes from this point.
    member.synced = member.state;
  }
  return true;
}

}  // namespace qtx::sim
