// Sending planned settings and checking the device's configuration report afterwards.
#include "send_and_verify.h"

#include <csignal>
#include <map>

#include "device_choice.h"
#include "exit_codes.h"
#include "config/factory_defaults.h"
#include "device/sleeper.h"

namespace qtx::ctl {

int VerifySettings(CtlContext& context, DeviceSession& device,
                   const std::vector<PlannedSetting>& plan, const std::string& command) {
  const std::optional<DeviceConfig> after = device.ReadConfig();
  if (!after) {
    context.err << "qtx-gpsdoctl " << command
                << ": the device did not return its configuration for the read-back"
                << PrintableText(device.FailureReason()) << "\n";
    return kExitDeviceError;
  }
  // A key given twice is checked for its last value only.
  std::map<std::string, std::size_t> last;
  for (std::size_t i = 0; i < plan.size(); ++i) last[plan[i].key] = i;
  int result = kExitOk;
  for (std::size_t i = 0; i < plan.size(); ++i) {
    const PlannedSetting& setting = plan[i];
    // An entry without a readBack function is passed over in silence. One whose readBack gives no
    // answer is noted on stderr below, but leaves the exit status alone.
    if (last[setting.key] != i || !setting.readBack) continue;
    const std::optional<bool> matches = setting.readBack(*after);
    if (!matches) {
      context.err << "qtx-gpsdoctl " << command << ": " << setting.key
                  << ": the device does not report this setting; not verified\n";
    } else if (!*matches) {
      context.err << "qtx-gpsdoctl " << command << ": " << setting.key << ": set "
                  << PrintableText(setting.value) << ", the device reports "
                  << setting.reported(*after) << "\n";
      // The loop goes on after a mismatch, so one run names every setting that did not take.
      result = kExitMismatch;
    }
  }
  return result;
}

std::string SignalName(int signalNumber) {
  switch (signalNumber) {
    case SIGHUP:
      return "SIGHUP";
    case SIGINT:
      return "SIGINT";
    case SIGTERM:
      return "SIGTERM";
    default:
      return signalNumber == 0 ? "an interruption" : "signal " + std::to_string(signalNumber);
  }
}

namespace {

// Lists the names from from up to but not including to, which must not exceed the size. With a, b,
// c and one step sent, the two calls in ReportInterruption give "a" and "b, c"; an empty range
// reads "nothing".
std::string NameList(const std::vector<std::string>& names, std::size_t from, std::size_t to) {
  std::string list;
  for (std::size_t i = from; i < to; ++i) {
    list += (list.empty() ? "" : ", ") + PrintableText(names[i]);
  }
  return list.empty() ? "nothing" : list;
}

}  // namespace

int ReportInterruption(CtlContext& context, const std::vector<std::string>& names, std::size_t sent,
                       const std::string& command) {
  // Taken once, so that the message and the exit status speak of the same signal.
  const int signalNumber = context.interruption();
  context.err << "qtx-gpsdoctl " << command << ": stopped by " << SignalName(signalNumber)
              << "; sent: " << NameList(names, 0, sent)
              << "; not sent: " << NameList(names, sent, names.size()) << "\n";
  return InterruptedExit(signalNumber);
}

int SendAndVerify(CtlContext& context, DeviceSession& device,
                  const std::vector<PlannedSetting>& plan, const std::string& command) {
  for (std::size_t i = 0; i < plan.size(); ++i) {
    // A signal stops the command between settings, never inside one.
    if (context.interrupted()) {
      std::vector<std::string> names;
      for (const PlannedSetting& setting : plan) names.push_back(setting.key + "=" + setting.value);
      // The check comes before setting i is sent, so i is also the number of settings already sent
      // in full. A signal during the last setting is not seen here: the loop ends and the
      // verification still runs.
      return ReportInterruption(context, names, i, command);
    }
    for (const Report& report : plan[i].reports) {
      // A refused report ends the command at once. Settings sent earlier stay on the device, as
      // nothing here takes them back, and no read-back follows.
      if (!device.Send(report)) {
        context.err << "qtx-gpsdoctl " << command << ": the device did not take "
                    << PrintableText(plan[i].key) << PrintableText(device.FailureReason())
                    << "\n";
        return kExitDeviceError;
      }
    }
    // The device's time to take a command before the next, as the factory reset gives it.
    context.sleeper.Sleep(kFactoryCommandPauseMs);
  }
  // Reached only when the device took every report; taking a report does not prove the value
  // holds, which is what the read-back is for.
  return VerifySettings(context, device, plan, command);
}

}  // namespace qtx::ctl
