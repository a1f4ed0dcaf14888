/*
 * Turns what one device reports into started, ended and instant event updates. Inputs that return
 * updates run Tick first, so time that has passed is settled before the new observation counts.
 * Conditions then go through their DebouncedCondition, and Feed turns a resulting change into an
 * update, while instant events skip that stage. The last NAV-PVT time and the measured epoch
 * interval drive silence detection, and the outputs' state from the settings marks a signal loss
 * as holdover.
 */
#include "events/clock_timeline.h"

#include <utility>

#include "device/input_report_fields.h"

namespace qtx::events {

namespace {
constexpr uint8_t kFixTwoD = 2;

// A clear fixOk overrides even a 3D fix type.
bool NoFix(uint8_t fixType, bool fixOk) { return !fixOk || fixType < kFixTwoD; }
}  // namespace

// Instant kinds get no entry, so Condition, which uses at(), would throw for them.
ClockTimeline::ClockTimeline(std::string serial, TimelineOptions options)
    : serial_(std::move(serial)), options_(options) {
  for (EventKind kind : kAllEventKinds)
    if (EventKindHasDuration(kind)) conditions_.emplace(kind, DebouncedCondition(options_.holdMs));
}

DebouncedCondition& ClockTimeline::Condition(EventKind kind) { return conditions_.at(kind); }

void ClockTimeline::Feed(EventKind kind, std::optional<DebouncedCondition::Change> change,
                         std::vector<EventUpdate>& out) {
  if (!change) return;
  EventUpdate update;
  update.event.serial = serial_;
  update.event.kind = kind;
  update.event.startMs = change->startMs;
  // Holdover is latched when the loss starts, so the Ended update carries the same value even if
  // the outputs were switched meanwhile. Outputs not yet known count as off.
  if (kind == EventKind::SignalLost) {
    if (change->kind == DebouncedCondition::Change::Kind::Started)
      signalLossHoldover_ = outputsEnabled_.value_or(false);
    update.event.holdover = signalLossHoldover_;
  }
  if (change->kind == DebouncedCondition::Change::Kind::Started) {
    update.phase = EventUpdate::Phase::Started;
  } else {
    update.phase = EventUpdate::Phase::Ended;
    update.event.endMs = change->endMs;
  }
  out.push_back(std::move(update));
}

void ClockTimeline::Instant(EventKind kind, int64_t atMs, std::string detail,
                            std::vector<EventUpdate>& out) {
  EventUpdate update;
  update.phase = EventUpdate::Phase::Instant;
  // Start and end are equal, which makes DurationMs 0 rather than nullopt.
  update.event = ClockEvent{serial_, kind, atMs, atMs, false, std::move(detail)};
  out.push_back(std::move(update));
}

std::vector<EventUpdate> ClockTimeline::OnAttached(int64_t nowMs, const std::string& firmware) {
  std::vector<EventUpdate> out = Tick(nowMs);
  attached_ = true;
  lastNavPvtMs_ = nowMs;  // the receiver's silence counts from the attachment on
  Feed(EventKind::DeviceLost, Condition(EventKind::DeviceLost).Observe(false, nowMs), out);
  // OnDetached leaves firmware_ alone, so plugging the device back in with the same firmware adds
  // no event.
  if (firmware_ != firmware) {
    firmware_ = firmware;
    Instant(EventKind::FirmwareSeen, nowMs, firmware, out);
  }
  return out;
}

std::vector<EventUpdate> ClockTimeline::OnDetached(int64_t nowMs) {
  std::vector<EventUpdate> out = Tick(nowMs);
  // What the device reported means nothing once it is gone: its conditions end here.
  for (auto& [kind, condition] : conditions_)
    if (kind != EventKind::DeviceLost) Feed(kind, condition.Close(nowMs), out);
  // With both of these cleared, Tick cannot report silence for an absent device.
  attached_ = false;
  lastNavPvtMs_.reset();
  Feed(EventKind::DeviceLost, Condition(EventKind::DeviceLost).Observe(true, nowMs), out);
  return out;
}

std::vector<EventUpdate> ClockTimeline::OnStatusByte(uint8_t status, int64_t nowMs) {
  std::vector<EventUpdate> out = Tick(nowMs);
  // The status bits are set while things are well, so a clear bit raises the condition.
  Feed(EventKind::SignalLost,
       Condition(EventKind::SignalLost).Observe((status & kStatusSignalOkBit) == 0, nowMs), out);
  Feed(EventKind::AntennaShorted,
       Condition(EventKind::AntennaShorted).Observe((status & kStatusAntennaOkBit) == 0, nowMs),
       out);
  return out;
}

std::vector<EventUpdate> ClockTimeline::OnNavPvt(uint8_t fixType, bool fixOk, int64_t nowMs) {
  std::vector<EventUpdate> out = Tick(nowMs);
  // A gap that was a silence says nothing of the receiver's rate.
  if (lastNavPvtMs_ && nowMs > *lastNavPvtMs_ && nowMs - *lastNavPvtMs_ < SilenceLimitMs())
    epochIntervalMs_ = nowMs - *lastNavPvtMs_;
  // Must follow the gap measurement above, which needs the previous time. With an interval of 1000
  // ms and silentEpochs 3, a gap of 1200 becomes the new interval, while one of 3000 leaves it
  // unchanged.
  lastNavPvtMs_ = nowMs;
  Feed(EventKind::ReceiverSilent, Condition(EventKind::ReceiverSilent).Observe(false, nowMs), out);
  const bool none = NoFix(fixType, fixOk);
  Feed(EventKind::NoFix, Condition(EventKind::NoFix).Observe(none, nowMs), out);
  // NoFix and Fix2D exclude each other: type 2 with fixOk clear raises just NoFix, and type 3 with
  // fixOk set clears both.
  Feed(EventKind::Fix2D, Condition(EventKind::Fix2D).Observe(!none && fixType == kFixTwoD, nowMs),
       out);
  return out;
}

std::vector<EventUpdate> ClockTimeline::OnSettingsRead(const DeviceConfig& config, int64_t nowMs) {
  std::vector<EventUpdate> out = Tick(nowMs);
  // A report without this field keeps the state known so far. The first settings seen have nothing
  // to be compared with and raise no event.
  if (config.outputsEnabled) outputsEnabled_ = config.outputsEnabled;
  if (knownSettings_ && !SameSettings(*knownSettings_, config))
    Instant(EventKind::SettingsChanged, nowMs, {}, out);
  knownSettings_ = config;
  return out;
}

// Storing the written settings as known keeps the next read of the same values from raising
// SettingsChanged.
void ClockTimeline::OnSettingsWritten(const DeviceConfig& config) {
  if (config.outputsEnabled) outputsEnabled_ = config.outputsEnabled;
  knownSettings_ = config;
}

int64_t ClockTimeline::SilenceLimitMs() const { return epochIntervalMs_ * options_.silentEpochs; }

// Silence is noticed here alone, so this has to be called even when no input arrives. It is dated
// from when the first missing message was due: last at 10000, interval 1000 and silentEpochs 3
// report at 13000 a silence since 11000. That observation comes before the loop, which then passes
// nowMs to the same condition.
std::vector<EventUpdate> ClockTimeline::Tick(int64_t nowMs) {
  std::vector<EventUpdate> out;
  if (attached_ && lastNavPvtMs_ && nowMs - *lastNavPvtMs_ >= SilenceLimitMs())
    Feed(EventKind::ReceiverSilent,
         Condition(EventKind::ReceiverSilent).Observe(true, *lastNavPvtMs_ + epochIntervalMs_),
         out);
  for (auto& [kind, condition] : conditions_) Feed(kind, condition.Tick(nowMs), out);
  return out;
}

std::optional<int64_t> ClockTimeline::SignalLostSinceMs() const {
  return conditions_.at(EventKind::SignalLost).ActiveSinceMs();
}

}  // namespace qtx::events
