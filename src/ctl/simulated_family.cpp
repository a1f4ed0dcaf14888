// The simulated family of --simulate.
#include "ctl/simulated_family.h"

#include <QString>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>

namespace qtx::ctl {

// Read together: the steady start is put back by the part of a millisecond the wall clock was
// past it, so that simulated UTC is the host's clock exactly rather than cut to the millisecond.
SimulatedFamily::Start SimulatedFamily::StartNow() {
  const auto steady = std::chrono::steady_clock::now();
  const auto wall = std::chrono::system_clock::now().time_since_epoch();
  const auto wholeMs = std::chrono::floor<std::chrono::milliseconds>(wall);
  return {steady - std::chrono::duration_cast<std::chrono::steady_clock::duration>(wall - wholeMs),
          wholeMs.count()};
}

namespace {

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
  if (!latency) return std::nullopt;
  const std::optional<double> jitter =
      Milliseconds("QTX_SIMULATE_JITTER_MS", kDefaultSimulatedJitterMs, error);
  if (!jitter) return std::nullopt;
  return SimulatedTiming{*latency, *jitter};
}

SimulatedFamily::SimulatedFamily(SimulatedTiming timing)
    : start_(StartNow()),
      clock_(start_.steady),
      bus_(clock_),
      devices_(sim::AddDemoFamily(bus_, FamilyOptions(start_.unixMs, timing))) {}

SimulatedFamily::SimulatedFamily(sim::ReceiverRecording recording, sim::ReplayPace pace,
                                 SimulatedTiming timing)
    : SimulatedFamily(timing) {
  replaying_ = true;
  bus_.Unplug(*devices_.singleOutput);
  sim::PlayRecording(*devices_.twoOutputs, std::move(recording), pace);
}

SimulatedFamily::~SimulatedFamily() = default;

void SimulatedFamily::SetPlugged(bool plugged) {
  for (sim::SimDevice* device : {devices_.twoOutputs, devices_.singleOutput}) {
    if (replaying_ && device == devices_.singleOutput) continue;
    if (plugged) {
      bus_.Plug(*device);
    } else {
      bus_.Unplug(*device);
    }
  }
}

std::string ReceivedReportsText(const std::u16string& serial, const sim::SimDevice& device) {
  const std::string name = QString::fromStdU16String(serial).toStdString();
  std::string text;
  for (const std::vector<uint8_t>& report : device.ReceivedReports()) {
    text += name;
    text += ' ';
    for (uint8_t byte : report) {
      char hex[3];
      std::snprintf(hex, sizeof hex, "%02x", byte);
      text += hex;
    }
    text += '\n';
  }
  return text;
}

bool SimulatedFamily::WriteReceivedReports(const std::string& file) const {
  std::ofstream out(file, std::ios::app);
  out << ReceivedReportsText(sim::kDemoTwoOutputSerial, *devices_.twoOutputs)
      << ReceivedReportsText(sim::kDemoSingleOutputSerial, *devices_.singleOutput);
  return static_cast<bool>(out);
}

}  // namespace qtx::ctl
