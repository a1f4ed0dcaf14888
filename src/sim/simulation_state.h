// The simulated family's lasting state: each device's settings, whether it is plugged in and the
// faults it was told to show, kept in one file so that separate runs share one family. Every read
// and write holds an exclusive lock on a file beside it; a write goes to a temporary file that is
// renamed over the old one, so a reader never sees half a state.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>

#include "device_settings.h"

namespace qtx::sim {

// Faults a simulated device shows until they are cleared.
struct SimulatedFaults {
  bool readsBackOther = false;  // takes every setting command and keeps its old settings
  bool receiverSilent = false;  // its receiver sends nothing
  bool noFix = false;           // its receiver never finds a fix
  bool antennaShorted = false;
  bool signalLost = false;      // the device reports no GNSS signal
  int unplugAfterReports = 0;   // > 0: unplugged when that many more commands have reached it
  friend bool operator==(const SimulatedFaults&, const SimulatedFaults&) = default;
};

struct SimulatedDeviceState {
  bool plugged = true;
  DeviceSettings settings;
  SimulatedFaults faults;
  friend bool operator==(const SimulatedDeviceState&, const SimulatedDeviceState&) = default;
};

// By serial number; a device the file does not name keeps its power-up state.
using SimulatedFamilyState = std::map<std::string, SimulatedDeviceState>;

class SimulationStateFile {
 public:
  // With privateFolder, the file's folder is made for this user alone where it is missing, and
  // used only while it is a folder of this user's that no one else may write to (the default
  // folder may lie in /tmp, where another user could have made it first).
  explicit SimulationStateFile(std::string path, bool privateFolder = false)
      : path_(std::move(path)), privateFolder_(privateFolder) {}
  const std::string& Path() const { return path_; }

  // The state in the file; an absent file is the empty state. Nullopt with error set when the
  // file cannot be read or is not a state this program wrote.
  std::optional<SimulatedFamilyState> Load(std::string& error) const;
  // Reads the file again under the lock, lets change edit that state and writes it back.
  bool Update(const std::function<void(SimulatedFamilyState&)>& change, std::string& error) const;
  // Removes the file: the next run starts from the power-up state.
  bool Reset(std::string& error) const;

 private:
  // Makes or checks the private folder; false with error set when it cannot be used.
  bool FolderReady(bool create, std::string& error) const;

  std::string path_;
  bool privateFolder_ = false;
};

// QTX_SIMULATE_STATE when set; otherwise simulation.json in the private folder qtx-gpsdo/ under
// XDG_RUNTIME_DIR, or /tmp/qtx-gpsdo-UID/ where no runtime directory is set.
SimulationStateFile DefaultSimulationStateFile();

// The text of a state as the file holds it, and back (nullopt for anything else).
std::string SimulationStateText(const SimulatedFamilyState& state);
std::optional<SimulatedFamilyState> ParseSimulationState(const std::string& text);

}  // namespace qtx::sim
