// Reading a served device: receiver bytes to the terminal, NAV messages to the metrics.
#include "served_device.h"

#include <array>
#include <cmath>

#include "family_listing.h"
#include "profile_enforcement.h"
#include "config/frequency_pair.h"
#include "gnss/message_rate_command.h"
#include "gnss/nav_messages.h"

namespace qtx::ctl {
namespace {

constexpr std::size_t kReadBytes = 13000;  // as the window asks per read: a backlog in one go
// What gpsd needs beside the window's three: NAV-TIMEGPS gives the GPS week that dates its
// satellite reports (NAV-SAT has only the time of week), NAV-EOE ends each epoch so that it
// reports one fix per epoch rather than one per message that carries a time. A receiver of the
// family's generation knows both; one that refuses NAV-EOE answers ACK-NAK and gpsd does without.
constexpr std::array<uint8_t, 2> kGpsdEpochMessageIds{kUbxIdNavTimeGps, kUbxIdNavEoe};

}  // namespace

ServedDevice::ServedDevice(std::string serial, std::unique_ptr<serve::PtyBridge> bridge,
                           std::function<double()> unixSeconds,
                           std::unique_ptr<serve::TimeSource> time, NavPvtArrival onNavPvt)
    : serial_(std::move(serial)),
      bridge_(std::move(bridge)),
      time_(std::move(time)),
      stream_([this](std::span<const uint8_t> bytes) {
                pollCarried_ = true;
                bridge_->Write(bytes);
              },
              [this](uint8_t messageClass, uint8_t messageId, std::span<const uint8_t> payload) {
                OnMessage(messageClass, messageId, payload);
              }),
      readBuffer_(kReadBytes),
      unixSeconds_(std::move(unixSeconds)),
      onNavPvt_(std::move(onNavPvt)),
      events_(serial_, [this] { return std::llround(unixSeconds_() * 1000.0); }) {}

ServedDevice::~ServedDevice() = default;

void ServedDevice::Attach(std::unique_ptr<DeviceSession> session, int64_t nowMs) {
  session_ = std::move(session);
  model_ = ModelName(session_->Attributes().ProductID);
  firmware_ = session_->Firmware().text;
  events_.Attached(firmware_);
  ReadSettings(nowMs);
  SwitchNavigation(NavigationMessageRate(session_->Firmware().major, session_->Firmware().minor));
  watchdog_.Start(nowMs);
}

void ServedDevice::SwitchNavigation(uint8_t rate) {
  for (const std::vector<uint8_t>& command :
       BuildNavigationRateCommands(session_->FeatureReportLength(), rate)) {
    session_->Send(command);
  }
  for (uint8_t id : kGpsdEpochMessageIds) {
    if (const auto command =
            BuildMessageRateCommand(session_->FeatureReportLength(), kUbxClassNav, id, rate)) {
      session_->Send(*command);
    }
  }
  if (rate != 0) ++switchOns_;
}

void ServedDevice::Enforce(const SettingsProfile* profile, Sleeper* sleeper) {
  enforced_ = profile;
  sleeper_ = sleeper;
}

std::optional<DeviceConfig> ServedDevice::EnforceOn(const DeviceConfig& config) {
  const Enforcement enforcement = EnforceProfile(*session_, *sleeper_, config, *enforced_);
  if (enforcement.refused) {
    if (refusal_ != enforcement.refused) {
      say_("the profile is not enforced: " + *enforcement.refused, serve::LogPriority::kWarning);
    }
    refusal_ = enforcement.refused;
    return config;
  }
  refusal_.reset();
  if (enforcement.changed.empty()) return config;
  std::string changed;
  for (const std::string& change : enforcement.changed) changed += (changed.empty() ? "" : ", ") + change;
  if (enforcement.sendFailed) {
    say_("the profile could not be given again (" + changed + ")" + session_->FailureReason(),
         serve::LogPriority::kError);
  } else {
    // Another program changed the settings: put right, as the profile asks.
    say_("the profile given again (" + changed + ")", serve::LogPriority::kNotice);
  }
  return session_->ReadConfig();
}

void ServedDevice::ReadSettings(int64_t nowMs) {
  settingsReadMs_ = nowMs;
  std::optional<DeviceConfig> config = session_->ReadConfig();
  if (!config && !settingsUnread_ && say_) {
    say_("cannot read the settings: " + session_->ConfigReadFailure(), serve::LogPriority::kWarning);
  }
  settingsUnread_ = !config;
  if (config && enforced_ != nullptr && config->format != ConfigReportFormat::Unknown)
    config = EnforceOn(*config);
  if (!config) return;
  events_.SettingsRead(*config);
  antennaCurrent_ = config->antennaCurrent;
  out1Hz_.reset();
  out2Hz_.reset();
  if (config->out1Pair) {
    out1Hz_ = PairToDouble(*config->out1Pair);
  } else if (config->out1WholeHertz) {
    out1Hz_ = static_cast<double>(*config->out1WholeHertz);
  }
  if (config->out2Pair && !session_->SingleOutput()) out2Hz_ = PairToDouble(*config->out2Pair);
}

bool ServedDevice::Poll(int64_t nowMs, bool followed) {
  if (!session_) return false;
  uint32_t bytesRead = 0;
  const bool present = session_->ReadInput(readBuffer_, bytesRead);
  pollStamp_ = ReadStamp{unixSeconds_(), followed};  // as close to the read's return as can be
  if (!present) {
    Detach();
    events_.Detached();
    return false;
  }
  pollNowMs_ = nowMs;
  pollCarried_ = false;
  pollNavPvt_ = false;
  const std::size_t length = session_->InputReportLength();
  const std::span<const uint8_t> read = std::span<const uint8_t>(readBuffer_).first(bytesRead);
  if (const std::optional<uint8_t> status = stream_.TakeRead(read, length)) {
    status_ = *status;
    assembler_.SetStatusByte(*status);
    events_.Status(*status);
  }
  pacer_.OnRead(nowMs, length > 0 ? bytesRead / length : 0, pollCarried_, pollNavPvt_);
  Housekeep(nowMs);
  return true;
}

void ServedDevice::Housekeep(int64_t nowMs) {
  events_.Tick();
  if (!session_) return;
  TakeEpoch(assembler_.HandOutDue(nowMs));
  if (watchdog_.Expired(nowMs)) {
    // Someone switched the messages off (the window closing, for one): switch them on again.
    SwitchNavigation(NavigationMessageRate(session_->Firmware().major, session_->Firmware().minor));
  }
  if (nowMs - settingsReadMs_ >= (enforced_ != nullptr ? kEnforceCheckMs : kConfigRefreshMs))
    ReadSettings(nowMs);
}

void ServedDevice::OnMessage(uint8_t messageClass, uint8_t messageId,
                             std::span<const uint8_t> payload) {
  if (messageClass == kUbxClassNav && messageId == kUbxIdNavPvt) {
    watchdog_.OnNavPvt(pollNowMs_);
    pollNavPvt_ = true;
    lastNavUnixSeconds_ = pollStamp_.unixSeconds;
    // Decoded once for the time sample, the events and the epoch; a runt goes to the assembler
    // as it came, which says why it is dropped.
    const std::optional<NavPvt> pvt = DecodeNavPvt(payload);
    // A read of a batch returned up to a batch's time after the report came: no time sample.
    if (pvt && pollStamp_.followed) time_->OnNavPvt(*pvt, ArrivalUnixNs());
    if (onNavPvt_) onNavPvt_(serial_, payload, pollStamp_);
    if (pvt) {
      events_.NavPvt(*pvt);
      TakeEpoch(assembler_.OnNavPvt(*pvt, pollNowMs_));
      return;
    }
  }
  TakeEpoch(assembler_.OnUbxMessage(messageClass, messageId, payload, pollNowMs_, &unusedUbx_));
}

void ServedDevice::TakeEpoch(std::optional<NavEpoch> epoch) {
  if (!epoch) return;
  // Many receivers send NAV-SAT less often than NAV-PVT: the latest count stands till the next.
  if (epoch->satellites_with_signal) satellitesWithSignal_ = epoch->satellites_with_signal;
  epoch_ = std::move(*epoch);
}

int64_t ServedDevice::ArrivalUnixNs() const {
  return std::llround(pollStamp_.unixSeconds * static_cast<double>(serve::kNsPerSecond));
}

void ServedDevice::SwitchOffAndDetach() {
  if (!session_) return;
  SwitchNavigation(0);
  Detach();
}

void ServedDevice::Detach() {
  session_.reset();
  watchdog_.Stop();
  pacer_.Reset();
  assembler_.Reset();
  status_.reset();
  epoch_.reset();
  satellitesWithSignal_.reset();
}

serve::DeviceMetrics ServedDevice::Metrics() const {
  serve::DeviceMetrics m;
  m.serial = serial_;
  m.model = model_;
  m.firmware = firmware_;
  m.up = Attached();
  if (status_) {
    m.antennaOk = (*status_ & kStatusAntennaOkBit) != 0;
    m.signalOk = (*status_ & kStatusSignalOkBit) != 0;
  }
  if (epoch_) {
    m.fixType = epoch_->fix_type;
    m.satellitesUsed = epoch_->satellites_used;
    m.satellitesWithSignal = satellitesWithSignal_;
    m.cnoAvgDbhz = epoch_->cno_avg_dbhz;
    m.clockDriftNsPerS = epoch_->drift_ns_per_s;
    m.clockBiasNs = epoch_->clock_bias_ns;
    m.timeAccuracyNs = epoch_->time_accuracy_ns;
  }
  for (const events::EventKind kind : events::kAllEventKinds) {
    const auto count = events_.Totals().find(kind);
    m.eventsTotal.emplace_back(events::EventKindText(kind),
                               count == events_.Totals().end() ? 0 : count->second);
  }
  if (Attached()) {
    m.signalLostSeconds = events_.SignalLostSeconds();
    m.antennaCurrentRaw = antennaCurrent_;
    m.out1Hz = out1Hz_;
    m.out2Hz = out2Hz_;
  }
  m.lastNavUnixSeconds = lastNavUnixSeconds_;
  m.ubxFrames = stream_.Frames();
  m.ubxChecksumErrors = stream_.ChecksumErrors();
  m.bridgeDroppedBytes = bridge_->DroppedBytes();
  m.timeOffsetSeconds = time_->LastOffsetSeconds();
  m.deliveryDelay = time_->DeliveryDelays();
  return m;
}

}  // namespace qtx::ctl
