// The exit codes of qtx-gpsdoctl, as its manual page documents them.
#pragma once

namespace qtx::ctl {

enum ExitCode : int {
  kExitOk = 0,
  kExitDeviceError = 1,  // no device, or a device or I/O error
  kExitUsage = 2,        // bad arguments, an invalid or unsupported value, device choice needed
  kExitMismatch = 3,     // the device reports other settings than were set
  kExitTimeout = 4,      // no navigation epoch in time
};

}  // namespace qtx::ctl
