// The simulated family of --simulate.
#include "simulated_family.h"

#include <QString>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>

namespace qtx::ctl {

// Read together: the steady start is put back by the part of a millisecond the wall clock was
// past it, so that simulated UTC is the host's clock exactly rather than cut to the millisecond.
SimulatedFamily::Start SimulatedFamily::StartNow() {
  // A wall time of 5000.4 ms gives wholeMs 5000, and the steady reading moves back by 0.4 ms. The
  // returned pair then names one instant: steady is the moment at which the wall clock stood at
  // exactly 5000 ms.
  const auto steady = std::chrono::steady_clock::now();
  const auto wall = std::chrono::system_clock::now().time_since_epoch();
  const auto wholeMs = std::chrono::floor<std::chrono::milliseconds>(wall);
  return {steady - std::chrono::duration_cast<std::chrono::steady_clock::duration>(wall - wholeMs),
          wholeMs.count()};
}

namespace {

// Unset, empty and blank variables give the fallback, which is not checked against the range. The
// error text is written only when a value is refused, and it names the variable and quotes the
// trimmed text.
std::optional<double> Milliseconds(const char* name, double fallback, std::string& error) {
  const QString text = qEnvironmentVariable(name).trimmed();
  if (text.isEmpty()) return fallback;
  bool ok = false;
  const double value = text.toDouble(&ok);
  if (!ok || !std::isfinite(value) || value < 0 || value > 10'000) {
    error = std::string(name) + ": \"" + text.toStdString() +
            "\" is not a number of milliseconds from 0 to 10000";
    return std::nullopt;
  }
  return value;
}

sim::DemoFamilyOptions FamilyOptions(int64_t unixMs, const SimulatedTiming& timing) {
  sim::DemoFamilyOptions options;
  // This must come from the same Start that sets the simulation clock's zero. A second look at the
  // wall clock would shift the receivers' UTC against the clock.
  options.utcAtStartMs = unixMs;
  options.positionNoiseMm = 0;
  options.fixAtPowerUp = true;
  options.outputLatencyMs = timing.latencyMs;
  options.outputJitterMs = timing.jitterMs;
  options.outputOnRateGrid = true;
  return options;
}

}  // namespace

std::optional<SimulatedTiming> SimulatedTimingFromEnvironment(std::string& error) {
  const std::optional<double> latency =
      Milliseconds("QTX_SIMULATE_LATENCY_MS", kDefaultSimulatedLatencyMs, error);
  // The first bad variable ends the check, so with both wrong the error names only the latency.
  if (!latency) return std::nullopt;
  const std::optional<double> jitter =
      Milliseconds("QTX_SIMULATE_JITTER_MS", kDefaultSimulatedJitterMs, error);
  if (!jitter) return std::nullopt;
  return SimulatedTiming{*latency, *jitter};
}

// Members are built in the order the class declares them, and that order matters: start_ feeds
// both clock_ and devices_, bus_ takes clock_, and sync_ takes the bus and the devices on it.
SimulatedFamily::SimulatedFamily(sim::SimulationStateFile file, SimulatedTiming timing)
    : start_(StartNow()),
      clock_(start_.steady),
      bus_(clock_),
      devices_(sim::AddDemoFamily(bus_, FamilyOptions(start_.unixMs, timing))),
      sync_(std::make_unique<sim::FamilyStateSync>(
          std::move(file), bus_,
          std::vector<sim::SimDevice*>{devices_.twoOutputs, devices_.singleOutput})) {
  // Construction goes on whatever Load leaves in error_, so a caller has to look at Error()
  // afterwards.
  sync_->Load(error_);
}

SimulatedFamily::SimulatedFamily(sim::SimulationStateFile file, sim::ReceiverRecording recording,
                                 sim::ReplayPace pace, SimulatedTiming timing)
    : SimulatedFamily(std::move(file), timing) {
  // Makes SetPlugged pass over the single-output device, so that plugging the family in again does
  // not bring it into a replay. The unplug below comes after the delegated constructor has run
  // Load.
  replaying_ = true;
  bus_.Unplug(*devices_.singleOutput);
  sim::PlayRecording(*devices_.twoOutputs, std::move(recording), pace);
}

SimulatedFamily::~SimulatedFamily() = default;

void SimulatedFamily::SetPlugged(bool plugged) {
  // Acts on the bus alone and leaves each member's state.plugged as it was, unlike
  // SetPluggedToStay.
  for (sim::SimDevice* device : {devices_.twoOutputs, devices_.singleOutput}) {
    if (replaying_ && device == devices_.singleOutput) continue;
    if (plugged) {
      bus_.Plug(*device);
    } else {
      bus_.Unplug(*device);
    }
  }
}

std::vector<std::string> SimulatedFamily::Serials() const {
  std::vector<std::string> serials;
  for (const Member& member : sync_->Members()) serials.push_back(member.serial);
  return serials;
}

sim::SimDevice* SimulatedFamily::DeviceBySerial(const std::string& serial) {
  // In any letter case, as --serial chooses a device.
  for (Member& member : sync_->Members()) {
    if (QString::fromStdString(member.serial)
            .compare(QString::fromStdString(serial), Qt::CaseInsensitive) == 0)
      return member.device;
  }
  return nullptr;
}

void SimulatedFamily::SetPluggedToStay(sim::SimDevice& device, bool plugged) {
  // A device that is no member is passed over silently. The state is changed before Apply, which
  // is handed the member with the new value in it.
  if (Member* member = sync_->Find(device)) {
    member->state.plugged = plugged;
    sync_->Apply(*member);
  }
}

sim::SimulatedFaults& SimulatedFamily::Faults(sim::SimDevice& device) {
  // Every device of the family is a member.
  return sync_->Find(device)->state.faults;
}

bool SimulatedFamily::Save() { return sync_->Sync(error_); }

SimulatedFamily::Member* SimulatedFamily::MemberAt(const std::string& path) {
  for (Member& member : sync_->Members()) {
    // The bus is asked for each member's path at every call, so no copy of the paths has to be
    // kept in step here.
    if (bus_.PathOf(*member.device) == path) return &member;
  }
  return nullptr;
}

Handle SimulatedFamily::FaultyPlatform::Open(const std::string& path, bool overlapped) {
  const Handle handle = ForwardingHidPlatform::Open(path, overlapped);
  // Failed opens are not recorded. The assignment overwrites, so a handle value that is given out
  // again leads to its newest path.
  if (handle != kClosedHandle) paths_[handle] = path;
  return handle;
}

SimulatedFamily::Member* SimulatedFamily::FaultyPlatform::Behind(Handle handle) {
  // Goes from handle to path to member at each call. Null means that the handle was not opened
  // here or that no member has its path now; callers then just forward the call.
  const auto it = paths_.find(handle);
  return it == paths_.end() ? nullptr : family_.MemberAt(it->second);
}

bool SimulatedFamily::FaultyPlatform::SetFeature(Handle handle, std::span<const uint8_t> report) {
  Member* member = Behind(handle);
  // Copied before the report is forwarded, because afterwards the former settings could no longer
  // be put back. The default value for a null member is never used.
  const sim::DeviceSettings before =
      member != nullptr ? member->device->Settings() : sim::DeviceSettings{};
  const bool sent = ForwardingHidPlatform::SetFeature(handle, report);
  if (member == nullptr || !sent) return sent;
  sim::SimulatedFaults& faults = member->state.faults;
  // The caller still sees a successful send, but the device holds its former settings when they
  // are read back.
  if (faults.readsBackOther) member->device->Settings() = before;
  // Counts successful sends only, and 0 means the fault is off. With 2, the first send leaves 1
  // and the second reaches 0 and unplugs the device; that second send still returns true.
  if (faults.unplugAfterReports > 0 && --faults.unplugAfterReports == 0) {
    member->state.plugged = false;
    family_.sync_->Apply(*member);
  }
  return sent;
}

bool SimulatedFamily::FaultyPlatform::Read(Handle handle, std::span<uint8_t> buffer,
                                           uint32_t& bytesRead) {
  const bool read = ForwardingHidPlatform::Read(handle, buffer, bytesRead);
  Member* member = Behind(handle);
  if (!read || member == nullptr || !member->state.faults.receiverSilent) return read;
  // Every report keeps its status byte and carries no receiver bytes.
  const std::size_t length = member->device->Identity().inputReportLength;
  // The buffer may hold several reports end to end. With a length of 65 and 130 bytes read, bytes
  // 2 and 67 are cleared. A length of 2 or less is left out: it has no byte 2, and a length of 0
  // would never advance the loop.
  for (std::size_t offset = 0; length > 2 && offset + 2 < bytesRead; offset += length) {
    buffer[offset + 2] = 0;
  }
  return read;
}

std::string ReceivedReportsText(const std::u16string& serial, const sim::SimDevice& device) {
  const std::string name = QString::fromStdU16String(serial).toStdString();
  std::string text;
  for (const std::vector<uint8_t>& report : device.ReceivedReports()) {
    text += name;
    text += ' ';
    for (uint8_t byte : report) {
      // Two digits and the terminating zero. The bytes 05 and a0 become "05a0" after the serial
      // number and a space.
      char hex[3];
      std::snprintf(hex, sizeof hex, "%02x", byte);
      text += hex;
    }
    text += '\n';
  }
  return text;
}

bool SimulatedFamily::WriteReceivedReports(const std::string& file) const {
  // Append mode keeps what the file already holds, so a caller who wants only this run's reports
  // has to start with a new file.
  std::ofstream out(file, std::ios::app);
  out << ReceivedReportsText(sim::kDemoTwoOutputSerial, *devices_.twoOutputs)
      << ReceivedReportsText(sim::kDemoSingleOutputSerial, *devices_.singleOutput);
  return static_cast<bool>(out);
}

}  // namespace qtx::ctl
