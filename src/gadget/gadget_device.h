// The simulated device behind the gadget: one SimDevice on the wall clock, shared by the ep0 and ep1 threads.
#pragma once

#include <cstdint>
#include <mutex>
#include <span>
#include <string>

#include "hid_control.h"
#include "sim_clock.h"
#include "sim_device.h"
#include "unique_fd.h"

namespace qtx::gadget {

// One line per report: the bytes in hexadecimal, report ID first, written whole and at once.
std::string RecordLine(std::span<const uint8_t> report);

class GadgetDevice final : public FeatureReports {
 public:
  // record may be closed: then nothing is recorded.
  GadgetDevice(sim::DeviceIdentity identity, sim::ReceiverConfig receiver, uint8_t reportFormat,
               UniqueFd record);

  // FeatureReports, in the host's layout.
  bool GetFeature(std::span<uint8_t> report) override;
  void SetFeature(std::span<const uint8_t> report) override;

  // The host configured the device: it powers up and its input reports start to queue.
  void Connect();
  // The host let it go: the queued reports are dropped.
  void Disconnect();

  // Moves the queued input reports (InputReportLength bytes each, report ID first) into buffer.
  std::size_t TakeInputReports(std::span<uint8_t> buffer);
  // Sleeps until the next input report is due, but no longer than maxMs.
  void WaitForNextReport(int64_t maxMs);

  std::size_t InputReportLength() const { return device_.Identity().inputReportLength; }

 private:
  static constexpr Handle kHostHandle = 1;

  mutable std::mutex mutex_;
  sim::RealClock clock_;
  sim::SimDevice device_;
  UniqueFd record_;
  bool connected_ = false;
};

}  // namespace qtx::gadget
