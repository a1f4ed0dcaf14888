// The simulated family of --simulate.
#include "ctl/simulated_family.h"

#include <QString>
#include <chrono>
#include <cstdio>
#include <fstream>

namespace qtx::ctl {

namespace {

int64_t UnixNowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

}  // namespace

SimulatedFamily::SimulatedFamily()
    : bus_(clock_),
      devices_(sim::AddDemoFamily(bus_, sim::DemoFamilyOptions{UnixNowMs(), 0, true})) {}

SimulatedFamily::SimulatedFamily(sim::ReceiverRecording recording, sim::ReplayPace pace)
    : SimulatedFamily() {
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
