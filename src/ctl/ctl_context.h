// What a command of qtx-gpsdoctl runs against: the HID platform, time, and the two streams.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include <chrono>
#include <ostream>

#include "hidraw_identity.h"
#include "host_clock_sync.h"

namespace qtx {
class HidPlatform;
class Sleeper;
}  // namespace qtx

namespace qtx::ctl {

class SimulatedFamily;

struct CtlContext {
  CtlContext(HidPlatform& hid, Sleeper& sleeper, std::function<int64_t()> nowMs, std::ostream& out,
             std::ostream& err, bool simulated)
      : hid(hid), sleeper(sleeper), nowMs(std::move(nowMs)), out(out), err(err), simulated(simulated) {}

  HidPlatform& hid;
  Sleeper& sleeper;
  std::function<int64_t()> nowMs;  // a monotonic clock, for the bounded waits
  std::ostream& out;               // machine output
  std::ostream& err;               // diagnostics
  bool simulated = false;
  // Asked between reads by the commands that run until interrupted.
  std::function<bool()> interrupted = [] { return false; };
  // The signal that asked the program to stop (SIGINT, SIGTERM, SIGHUP), 0 while none did.
  std::function<int()> interruption = [] { return 0; };
  // The simulation only: unplugs (false) or plugs in again (true) every simulated device, so
  // that a test can take the devices away from a running service.
  std::function<void(bool plugged)> plugSimulatedDevices;
  // The simulated family under --simulate, for the simulate command; nullptr on hardware.
  SimulatedFamily* simulation = nullptr;
  // The simulation only: takes over what other programs changed in the simulated family and
  // keeps what this one changed, for the commands that run until stopped.
  std::function<void()> shareSimulation;
  // This program's file, for the service's link keeper (a second process of it); empty where
  // the commands run inside another program (the tests), which then has no keeper.
  std::string ownProgram;
  // What the system tells about a device this user cannot open; nothing in the simulation.
  std::function<std::optional<HidrawIdentity>(const std::string&)> unopenedIdentity;
  // The host's CLOCK_REALTIME in ns since 1970, that receiver times are measured against.
  std::function<int64_t()> realtimeNs = [] {
    return static_cast<int64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                    std::chrono::system_clock::now().time_since_epoch())
                                    .count());
  };
  // Why the host clock is not synchronised; nullopt when it is.
  std::function<std::optional<std::string>()> clockUnsynchronisedReason = HostClockUnsynchronisedReason;
};

}  // namespace qtx::ctl
