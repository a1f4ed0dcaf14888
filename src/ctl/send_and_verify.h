// Sending planned settings to the device and reading its configuration back.
#pragma once

#include <string>
#include <vector>

#include "ctl_context.h"
#include "device_session.h"
#include "setting_plan.h"

namespace qtx::ctl {

// Sends each setting's reports, pausing between settings, then verifies. Exit 1 when the device
// refuses a report, else what VerifySettings gives. Asked to stop by a signal, it finishes the
// setting in flight, names the keys sent and not sent, and exits with InterruptedExit.
int SendAndVerify(CtlContext& context, DeviceSession& device,
                  const std::vector<PlannedSetting>& plan, const std::string& command);

// "SIGHUP", "SIGINT", "SIGTERM", "signal N"; "an interruption" for 0.
std::string SignalName(int signalNumber);

// The message and exit status of a command stopped by a signal after sent of its steps, each step
// named in names; nothing is read back.
int ReportInterruption(CtlContext& context, const std::vector<std::string>& names, std::size_t sent,
                       const std::string& command);

// Reads the configuration report and checks the last setting of each key: exit 0 when the
// device reports every value, 3 when it reports another (each one named on stderr), 1 when the
// report cannot be read. A setting the report does not carry is noted, not counted.
int VerifySettings(CtlContext& context, DeviceSession& device,
                   const std::vector<PlannedSetting>& plan, const std::string& command);

}  // namespace qtx::ctl
