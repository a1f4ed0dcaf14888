// Runs qtx-gpsdoctl's command line in the test's process against a simulated bus on virtual
// time, and keeps what it printed.
#pragma once

#include <QStringList>
#include <sstream>
#include <string>

#include "ctl_app.h"
#include "ctl_context.h"
#include "sim_bus.h"
#include "sim_clock.h"

namespace qtx::ctl::testing {

struct CtlResult {
  int exitCode = -1;
  std::string out;
  std::string err;
};

class CtlRunner {
 public:
  CtlRunner() : bus_(clock_) {}
  sim::SimBus& Bus() { return bus_; }
  sim::VirtualClock& Clock() { return clock_; }

  // arguments without the program name: {"list", "--json"}.
  CtlResult Run(const QStringList& arguments) {
    std::ostringstream out;
    std::ostringstream err;
    CtlContext context(
        platform != nullptr ? *platform : bus_, clock_, [this] { return clock_.NowMs(); }, out, err,
        simulated);
    context.interrupted = interrupted;
    context.interruption = interruption;
    context.unopenedIdentity = unopenedIdentity;
    if (realtimeNs) context.realtimeNs = realtimeNs;
    context.clockUnsynchronisedReason = clockUnsynchronisedReason;
    CtlResult result;
    result.exitCode =
        RunCommandLine(QStringList{QStringLiteral("qtx-gpsdoctl")} + arguments, context);
    result.out = out.str();
    result.err = err.str();
    return result;
  }

  HidPlatform* platform = nullptr;  // a wrapper around Bus(), when set
  std::function<bool()> interrupted = [] { return false; };
  std::function<int()> interruption = [] { return 0; };  // the signal that interrupted
  std::function<std::optional<HidrawIdentity>(const std::string&)> unopenedIdentity;
  // As the command sees it: false for the real-device paths (the clock check) on the simulation.
  bool simulated = true;
  std::function<int64_t()> realtimeNs;  // the host clock; the real one when not set
  std::function<std::optional<std::string>()> clockUnsynchronisedReason = [] {
    return std::optional<std::string>();
  };

 private:
  sim::VirtualClock clock_;
  sim::SimBus bus_;
};

}  // namespace qtx::ctl::testing
