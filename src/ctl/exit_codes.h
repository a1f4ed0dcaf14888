// The exit codes of qtx-gpsdoctl, as its manual page documents them.
#pragma once

#include <cstdint>

namespace qtx::ctl {

enum ExitCode : int {
  kExitOk = 0,
  kExitDeviceError = 1,  // no device, or a device or I/O error
  kExitUsage = 2,        // bad arguments, an invalid or unsupported value, device choice needed
  kExitMismatch = 3,     // the device reports other settings than were set
  kExitTimeout = 4,      // no navigation epoch in time
  kExitUnsynchronised = 5,  // calibrate: the host clock is not synchronised to measure against
};

// A command stopped by SIGHUP, SIGINT or SIGTERM exits as a shell reports a command killed by
// that signal: 128 + its number (129, 130, 143), after saying what it did and did not do.
inline constexpr int InterruptedExit(int signalNumber) { return 128 + signalNumber; }

// How long status waits for an epoch, and how long the NAV rate probe listens at most.
inline constexpr int64_t kEpochWaitMs = 5000;
inline constexpr int64_t kRateProbeMs = 1200;

}  // namespace qtx::ctl
