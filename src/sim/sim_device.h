// One simulated device of the family: its settings, its receiver and the reports it exchanges.
//
// Input reports: the device sends one report every kDataReportIntervalMs while its receiver has
// bytes waiting, and a status-only report every kIdleReportIntervalMs otherwise. Each report is
// InputReportLength bytes: report ID 0, the status byte, the count of receiver bytes it carries
// (0: none) and the receiver bytes, padded with 0xFF, the receiver's idle filler. Each open handle
// queues at most kReportQueueLimit reports; further reports are lost for that handle, as hidraw
// loses them. Reports sent while no handle is open are lost.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "device_settings.h"
#include "hid_device_model.h"
#include "receiver_model.h"
#include "sim_clock.h"

namespace qtx::sim {

inline constexpr int64_t kDataReportIntervalMs = 1;   // one report per USB frame
inline constexpr int64_t kIdleReportIntervalMs = 8;   // the status keeps flowing when idle
inline constexpr std::size_t kReportQueueLimit = 64;  // per open handle, as hidraw keeps
inline constexpr std::size_t kReceiverBufferBytes = 8192;  // the receiver drops whole messages past this
inline constexpr uint8_t kReceiverIdleFiller = 0xFF;

inline constexpr uint8_t kStatusSignalOk = 0x01;
inline constexpr uint8_t kStatusAntennaOk = 0x04;

// Command codes of the feature reports the device accepts.
enum class Command : uint8_t {
  OutputsEnabled = 1,
  Identify = 2,
  GnssSelection = 3,
  DynamicModel = 4,
  Out1Frequency = 6,
  ReceiverMessage = 8,
  Out2Frequency = 10,
  Fll = 11,
  Pps = 12,
  Out1LowPower = 13,
  Out2LowPower = 14,
  Nmea = 15,
};

class SimDevice final : public HidDeviceModel {
 public:
  SimDevice(DeviceIdentity identity, const SimClock& clock, ReceiverConfig receiver = {});

  DeviceSettings& Settings() { return settings_; }
  const DeviceSettings& Settings() const { return settings_; }
  // The receiver takes its constellation mask and dynamic model from Settings().
  ReceiverModel& Receiver() { return receiver_; }
  const ReceiverModel& Receiver() const { return receiver_; }

  // Every set-feature report that reached the device, byte for byte, in order.
  const std::vector<std::vector<uint8_t>>& ReceivedReports() const { return received_; }
  void ClearReceivedReports() { received_.clear(); }
  int BlinkCount() const { return blinks_; }
  int GetFeatureCount() const { return getFeatureRequests_; }

  // The format byte of the configuration report; 1 unless a test chooses another.
  void SetReportFormat(uint8_t format) { reportFormat_ = format; }
  // The configuration report the device would answer now, FeatureReportLength bytes.
  std::vector<uint8_t> ConfigReport() const;

  void SetAntennaShorted(bool shorted) { antennaShorted_ = shorted; }
  // A fault: the device reports no GNSS signal (as with the antenna covered) until cleared.
  void SetSignalLost(bool lost) { signalLost_ = lost; }
  // Replaces the status byte of every report, for showing states the model does not reach.
  void SetStatusOverride(std::optional<uint8_t> status) { statusOverride_ = status; }

  // The receiver's bytes come from source from now on (a recording played back) instead of the
  // receiver model, which stays for the settings. The recording starts with the first read of
  // the device's input reports after each power-up, so none of it is put out before a program
  // listens (a real receiver's output before that is lost; a recording's would be wasted).
  void PlayFrom(std::unique_ptr<ReceiverSource> source);
  // Receiver bytes a report carries.
  std::size_t ReceiverBytesPerReport() const;

  // Puts raw bytes into the receiver stream now, after what the receiver already sent.
  void InjectReceiverBytes(std::span<const uint8_t> bytes);

  std::size_t ReportsLost() const { return reportsLost_; }
  std::size_t ReceiverMessagesDropped() const { return receiverDropped_; }

  // HidDeviceModel.
  HidCapabilities Capabilities() const override;
  void PowerUp() override;
  void HandleOpened(Handle handle) override;
  void HandleClosed(Handle handle) override;
  bool GetFeature(std::span<uint8_t> buffer) override;
  bool SetFeature(std::span<const uint8_t> report) override;
  std::size_t TakeInputReports(Handle handle, std::span<uint8_t> buffer) override;
  int64_t NextInputReportMs() const override;
  std::size_t QueuedReports(Handle handle) const override;

 private:
  void CatchUp();
  void Absorb(std::vector<TimedFrame> frames);
  void SendReport(int64_t atMs);
  void ApplyCommand(std::span<const uint8_t> report);
  void SyncReceiver();
  void StartRecordingForReader();
  // The status byte of a report sent at ms.
  uint8_t StatusAt(int64_t ms) const;

  const SimClock& clock_;
  DeviceSettings settings_;
  ReceiverModel receiver_;
  std::unique_ptr<ReceiverSource> played_;
  ReceiverSource* source_ = &receiver_;  // the model, or played_ once it started
  bool recordingAwaitsReader_ = false;   // played_ is set and nothing has read since power-up
  uint8_t reportFormat_ = 1;
  bool antennaShorted_ = false;
  bool signalLost_ = false;
  std::optional<uint8_t> statusOverride_;

  std::vector<std::vector<uint8_t>> received_;
  int blinks_ = 0;
  int getFeatureRequests_ = 0;

  std::deque<uint8_t> pending_;   // receiver bytes not yet sent
  int64_t pendingSinceMs_ = 0;    // when the oldest of them arrived
  int64_t lastReportMs_ = 0;
  std::map<Handle, std::deque<std::vector<uint8_t>>> queues_;
  std::size_t reportsLost_ = 0;
  std::size_t receiverDropped_ = 0;
};

}  // namespace qtx::sim
