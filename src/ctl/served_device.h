// One device the service serves: its pseudo-terminal, which stays while the device comes and
// goes, and, while it is attached, its session, receiver stream and navigation state.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <optional>
#include <string>
#include <vector>

#include "ctl/device_session.h"
#include "gnss/nav_epoch.h"
#include "serve/metrics_exposition.h"
#include "serve/nav_watchdog.h"
#include "serve/pty_bridge.h"
#include "serve/receiver_stream.h"
#include "serve/time_source.h"

namespace qtx::ctl {

inline constexpr int64_t kConfigRefreshMs = 30'000;  // settings changed by others show this late

// Called for every verified NAV-PVT with its payload and the arrival of the read that completed
// it: the host's CLOCK_REALTIME, in seconds since the Unix epoch, taken when that read returned.
using NavPvtArrival = std::function<void(const std::string& serial,
                                         std::span<const uint8_t> payload,
                                         double arrivalUnixSeconds)>;

class ServedDevice {
 public:
  // unixSeconds reads the host's CLOCK_REALTIME; it stamps each read as it returns. time turns
  // each NAV-PVT into a time sample.
  ServedDevice(std::string serial, std::unique_ptr<serve::PtyBridge> bridge,
               std::function<double()> unixSeconds, std::unique_ptr<serve::TimeSource> time,
               NavPvtArrival onNavPvt = {});
  ~ServedDevice();
  ServedDevice(const ServedDevice&) = delete;
  ServedDevice& operator=(const ServedDevice&) = delete;

  const std::string& Serial() const { return serial_; }
  const serve::PtyBridge& Bridge() const { return *bridge_; }
  const serve::TimeSource& Time() const { return *time_; }
  bool Attached() const { return session_ != nullptr; }

  // Takes over an opened session: reads the settings and switches the navigation messages on
  // as loading does.
  void Attach(std::unique_ptr<DeviceSession> session, int64_t nowMs);
  // One read of the device's input reports, stamped with the moment it returned. When the read
  // fails the device is gone and is detached; returns false then.
  bool Poll(int64_t nowMs);
  // What needs no read: the messages switched on again after a silence, the settings re-read.
  void Housekeep(int64_t nowMs);
  // The descriptor that is readable when Poll would not wait; -1 when detached or none.
  int ReadDescriptor() const { return session_ ? session_->InputReadyDescriptor() : -1; }
  // Throws away what the reader wrote to the terminal.
  void DiscardReaderInput() { bridge_->DiscardInput(); }
  // The window's shut-down: the three navigation messages off, then the handle closed.
  void SwitchOffAndDetach();

  serve::DeviceMetrics Metrics() const;
  // How many times the navigation messages were switched on (attach and watchdog).
  int NavigationSwitchOns() const { return switchOns_; }

 private:
  void SwitchNavigation(uint8_t rate);
  void ReadSettings(int64_t nowMs);
  void OnMessage(uint8_t messageClass, uint8_t messageId, std::span<const uint8_t> payload);
  void Detach();
  // The host clock when the read that completed the message being taken apart returned.
  int64_t ArrivalUnixNs() const;

  std::string serial_;
  std::unique_ptr<serve::PtyBridge> bridge_;
  std::unique_ptr<serve::TimeSource> time_;
  std::unique_ptr<DeviceSession> session_;
  serve::ReceiverStream stream_;
  NavEpochAssembler assembler_;
  serve::NavWatchdog watchdog_;
  std::vector<uint8_t> readBuffer_;
  std::function<double()> unixSeconds_;
  NavPvtArrival onNavPvt_;

  // What the metrics show; the readings are cleared when the device goes.
  std::string model_;
  std::string firmware_;
  std::optional<uint8_t> status_;
  std::optional<NavEpoch> epoch_;
  std::optional<double> out1Hz_;
  std::optional<double> out2Hz_;
  std::optional<double> lastNavUnixSeconds_;
  int64_t settingsReadMs_ = 0;
  int switchOns_ = 0;

  // Set while a read is being taken apart, for the messages it completes.
  int64_t pollNowMs_ = 0;
  double pollArrivalUnixSeconds_ = 0;
};

}  // namespace qtx::ctl
