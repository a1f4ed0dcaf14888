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

#include "device_events.h"
#include "device_session.h"
#include "metrics_exposition.h"
#include "nav_watchdog.h"
#include "pty_bridge.h"
#include "read_pacer.h"
#include "receiver_stream.h"
#include "settings_profile.h"
#include "time_source.h"
#include "gnss/nav_messages.h"

namespace qtx {
class Sleeper;
}

namespace qtx::ctl {

inline constexpr int64_t kConfigRefreshMs = 30'000;  // settings changed by others show this late
inline constexpr int64_t kEnforceCheckMs = 2'000;    // with a profile to enforce, this late

// The arrival of the read that completed a NAV-PVT: the host's CLOCK_REALTIME, in seconds since
// the Unix epoch, taken when that read returned; followed is false when the read was one of a
// batch (ctl/read_pacer.h), so the report may have come up to kBatchReadMs earlier.
struct ReadStamp {
  double unixSeconds = 0;
  bool followed = true;
};

// Called for every verified NAV-PVT with its payload and its read's stamp.
using NavPvtArrival = std::function<void(const std::string& serial,
                                         std::span<const uint8_t> payload, const ReadStamp& read)>;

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

  // Where the device's lines go (the service's log, with their priorities): a settings read that
  // failed, and what the profile enforcement did.
  void SetSay(serve::TimeSource::Say say) { say_ = std::move(say); }
  // From now on every reading of the settings (at attach, then every kEnforceCheckMs) gives
  // the device profile again when it differs, saying what changed.
  void Enforce(const SettingsProfile* profile, Sleeper* sleeper);
  // Takes over an opened session: reads the settings and switches the navigation messages on
  // as loading does.
  void Attach(std::unique_ptr<DeviceSession> session, int64_t nowMs);
  // One read of the device's input reports, stamped with the moment it returned; followed: the
  // caller waited for the report rather than reading a batch. When the read fails the device is
  // gone and is detached; returns false then.
  bool Poll(int64_t nowMs, bool followed = true);
  // How long from nowMs the reports may stay queued (read them in batches meanwhile); nothing:
  // read each as it arrives.
  std::optional<int64_t> QuietForMs(int64_t nowMs) const { return pacer_.QuietForMs(nowMs); }
  // What needs no read: the messages switched on again after a silence, the settings re-read.
  void Housekeep(int64_t nowMs);
  // The descriptor that is readable when Poll would not wait; -1 when detached or none.
  int ReadDescriptor() const { return session_ ? session_->InputReadyDescriptor() : -1; }
  // Throws away what the reader wrote to the terminal.
  void DiscardReaderInput() { bridge_->DiscardInput(); }
  // The window's shut-down: the three navigation messages off, then the handle closed.
  void SwitchOffAndDetach();

  serve::DeviceMetrics Metrics() const;
  // The device's event timeline: its sink and debouncing, its counts for the metrics.
  DeviceEvents& Events() { return events_; }
  const DeviceEvents& Events() const { return events_; }
  // How many times the navigation messages were switched on (attach and watchdog).
  int NavigationSwitchOns() const { return switchOns_; }

 private:
  void SwitchNavigation(uint8_t rate);
  void ReadSettings(int64_t nowMs);
  // The configuration after the profile was given again where it differed.
  std::optional<DeviceConfig> EnforceOn(const DeviceConfig& config);
  void OnMessage(uint8_t messageClass, uint8_t messageId, std::span<const uint8_t> payload);
  void TakeEpoch(std::optional<NavEpoch> epoch);
  void Detach();
  // The host clock when the read that completed the message being taken apart returned.
  int64_t ArrivalUnixNs() const;

  std::string serial_;
  std::unique_ptr<serve::PtyBridge> bridge_;
  std::unique_ptr<serve::TimeSource> time_;
  std::unique_ptr<DeviceSession> session_;
  serve::ReceiverStream stream_;
  NavEpochAssembler assembler_;
  UnusedUbxLog unusedUbx_{serial_};  // says why a message of the receiver went unused
  serve::NavWatchdog watchdog_;
  std::vector<uint8_t> readBuffer_;
  std::function<double()> unixSeconds_;
  NavPvtArrival onNavPvt_;
  DeviceEvents events_;

  // What the metrics show; the readings are cleared when the device goes.
  std::string model_;
  std::string firmware_;
  std::optional<uint8_t> status_;
  std::optional<NavEpoch> epoch_;
  std::optional<uint8_t> satellitesWithSignal_;
  std::optional<uint8_t> antennaCurrent_;
  std::optional<double> out1Hz_;
  std::optional<double> out2Hz_;
  std::optional<double> lastNavUnixSeconds_;
  int64_t settingsReadMs_ = 0;
  const SettingsProfile* enforced_ = nullptr;
  Sleeper* sleeper_ = nullptr;
  serve::TimeSource::Say say_;
  std::optional<std::string> refusal_;  // said once
  bool settingsUnread_ = false;         // a run of failed settings reads is said once
  int switchOns_ = 0;

  ReadPacer pacer_;
  // Set while a read is being taken apart, for the messages it completes.
  int64_t pollNowMs_ = 0;
  ReadStamp pollStamp_;
  bool pollCarried_ = false;
  bool pollNavPvt_ = false;
};

}  // namespace qtx::ctl
