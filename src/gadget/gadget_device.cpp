// Serialises every access to the simulated device and records each feature report the host sends.
#include "gadget_device.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>

namespace qtx::gadget {

std::string RecordLine(std::span<const uint8_t> report) {
  std::string line;
  line.reserve(report.size() * 3);
  for (std::size_t i = 0; i < report.size(); ++i) {
    char hex[4];
    std::snprintf(hex, sizeof hex, i == 0 ? "%02X" : " %02X", report[i]);
    line += hex;
  }
  line += '\n';
  return line;
}

GadgetDevice::GadgetDevice(sim::DeviceIdentity identity, sim::ReceiverConfig receiver,
                           uint8_t reportFormat, UniqueFd record)
    : device_(std::move(identity), clock_, receiver), record_(std::move(record)) {
  device_.SetReportFormat(reportFormat);
}

bool GadgetDevice::GetFeature(std::span<uint8_t> report) {
  const std::lock_guard lock(mutex_);
  return device_.GetFeature(report);
}

void GadgetDevice::SetFeature(std::span<const uint8_t> report) {
  const std::string line = RecordLine(report);
  const std::lock_guard lock(mutex_);
  if (record_) {
    // One write per line, so a reader never sees half a report.
    if (::write(record_.Get(), line.data(), line.size()) != static_cast<ssize_t>(line.size())) {
      std::perror("qtx-gpsdo-gadget: record");
    }
  }
  device_.SetFeature(report);
}

void GadgetDevice::Connect() {
  const std::lock_guard lock(mutex_);
  if (connected_) device_.HandleClosed(kHostHandle);
  // Plugging in powers the device up: the receiver restarts, the flash settings stay.
  device_.PowerUp();
  device_.HandleOpened(kHostHandle);
  connected_ = true;
}

void GadgetDevice::Disconnect() {
  const std::lock_guard lock(mutex_);
  if (connected_) device_.HandleClosed(kHostHandle);
  connected_ = false;
}

std::size_t GadgetDevice::TakeInputReports(std::span<uint8_t> buffer) {
  const std::lock_guard lock(mutex_);
  if (!connected_) return 0;
  return device_.TakeInputReports(kHostHandle, buffer);
}

void GadgetDevice::WaitForNextReport(int64_t maxMs) {
  int64_t deadline = 0;
  {
    const std::lock_guard lock(mutex_);
    deadline = std::min(device_.NextInputReportMs(), clock_.NowMs() + maxMs);
  }
  clock_.WaitUntil(deadline);
}

}  // namespace qtx::gadget
