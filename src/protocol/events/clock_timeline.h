// The event timeline of one device, built from what the device and its receiver report: each
// report goes in with the instant it arrived, and the events it decides come out. Conditions
// are debounced by DebouncedCondition (see there); a receiver counts as silent once no NAV-PVT
// came for silentEpochs epoch intervals (the interval learnt from the last two NAV-PVT, 1 s
// until then), from the instant the first missing one was due.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "config/config_report.h"
#include "events/clock_event.h"
#include "events/debounced_condition.h"

namespace qtx::events {

struct TimelineOptions {
  int64_t holdMs = kDefaultHoldMs;
  int silentEpochs = 3;
};

class ClockTimeline {
 public:
  explicit ClockTimeline(std::string serial, TimelineOptions options = {});

  std::vector<EventUpdate> OnAttached(int64_t nowMs, const std::string& firmware);
  std::vector<EventUpdate> OnDetached(int64_t nowMs);
  // The status byte of an input report (signal and antenna bits).
  std::vector<EventUpdate> OnStatusByte(uint8_t status, int64_t nowMs);
  std::vector<EventUpdate> OnNavPvt(uint8_t fixType, bool fixOk, int64_t nowMs);
  // A configuration report this program read: one that differs from the last read or set is a
  // change by another program.
  std::vector<EventUpdate> OnSettingsRead(const DeviceConfig& config, int64_t nowMs);
  // Settings this program set and read back; no event.
  void OnSettingsWritten(const DeviceConfig& config);
  // Time passed without a report.
  std::vector<EventUpdate> Tick(int64_t nowMs);

  // Where the counted signal loss started; nullopt while the signal is there.
  std::optional<int64_t> SignalLostSinceMs() const;
  bool Attached() const { return attached_; }
  const std::string& Serial() const { return serial_; }

 private:
  void Feed(EventKind kind, std::optional<DebouncedCondition::Change> change,
            std::vector<EventUpdate>& out);
  void Instant(EventKind kind, int64_t atMs, std::string detail, std::vector<EventUpdate>& out);
  DebouncedCondition& Condition(EventKind kind);
  int64_t SilenceLimitMs() const;

  std::string serial_;
  TimelineOptions options_;
  std::map<EventKind, DebouncedCondition> conditions_;
  bool attached_ = false;
  std::optional<bool> outputsEnabled_;
  bool signalLossHoldover_ = false;
  std::optional<int64_t> lastNavPvtMs_;
  int64_t epochIntervalMs_ = 1000;
  std::optional<std::string> firmware_;
  std::optional<DeviceConfig> knownSettings_;
};

}  // namespace qtx::events
