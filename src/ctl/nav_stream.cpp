// Reading navigation epochs from a device.
#include "nav_stream.h"

#include <poll.h>

#include <algorithm>
#include <functional>

#include "device/sleeper.h"
#include "gnss/message_rate_command.h"
#include "gnss/nav_messages.h"
#include "gnss/ubx_parser.h"

namespace qtx::ctl {

namespace {

constexpr std::size_t kReadBufferBytes = 13000;  // as much as one read of the window takes
constexpr std::size_t kCfgMsgPort0Rate = 2;  // after class and id
constexpr int kPollPauseMs = 1;
// The longest wait for a report on the platform's descriptor; a signal ends it sooner.
constexpr int kReadyWaitMs = 250;

// Whether any whole report of the read carries receiver bytes (a non-zero byte 2).
bool CarriesReceiverBytes(std::span<const uint8_t> read, std::size_t reportLength) {
  bool carries = false;
  ForEachReceiverRun(read, reportLength, [&](std::span<const uint8_t>) { carries = true; });
  return carries;
}

// Whether fd polls readable within timeoutMs.
bool WaitReadable(int fd, int timeoutMs) {
  pollfd ready{fd, POLLIN, 0};
  return ::poll(&ready, 1, timeoutMs) > 0 && ready.revents != 0;
}

// Waits timeoutMs or until a signal comes.
void Pause(int64_t timeoutMs) { ::poll(nullptr, 0, static_cast<int>(timeoutMs)); }

}  // namespace

NavStream::NavStream(DeviceSession& device, Sleeper& sleeper)
    : device_(device),
      sleeper_(sleeper),
      parser_(std::make_unique<UbxFrameState>()),
      unusedUbx_(device.Device().serial),
      buffer_(kReadBufferBytes) {
  ResetUbxParser(*parser_);
}

NavStream::~NavStream() {
  if (switchedOn_) SendRates(0);
}

void NavStream::SendRates(uint8_t rate) {
  for (const auto& report : BuildNavigationRateCommands(device_.FeatureReportLength(), rate)) {
    device_.Send(report);
  }
}

bool NavStream::Read(const MessageHandler& onMessage) {
  uint32_t bytesRead = 0;
  buffer_[0] = 0;
  // With a descriptor the read waits for the report to arrive, or between the receiver's epochs
  // for the next batch (ctl/read_pacer.h), and needs no pause after it.
  const int ready = device_.InputReadyDescriptor();
  bool followed = true;  // the read returned as its report arrived, not after a batch's wait
  if (ready >= 0) {
    if (const std::optional<int64_t> quiet = pacer_.QuietForMs(nowMs_())) {
      Pause(std::min<int64_t>(*quiet, kReadyWaitMs));
      followed = false;
    } else if (!WaitReadable(ready, kReadyWaitMs)) {
      return true;
    }
  }
  if (!device_.ReadInput(buffer_, bytesRead)) return false;
  const std::size_t reportLength = device_.InputReportLength();
  if (bytesRead == 0 || reportLength <= kReportStatusByte) {
    if (ready < 0) sleeper_.Sleep(kPollPauseMs);
    return true;
  }
  const std::span<const uint8_t> read = std::span<const uint8_t>(buffer_).first(bytesRead);
  const int64_t now = nowMs_();
  if (observer_) observer_(read, reportLength, now);
  // The status of the newest whole report goes with the epochs this read completes.
  const std::size_t reports = bytesRead / reportLength;
  if (reports > 0) assembler_.SetStatusByte(read[(reports - 1) * reportLength + kReportStatusByte]);
  UbxFrameState& state = *parser_;
  bool navPvt = false;
  FrameUbxReports(state, read, reportLength, [&] {
    const std::span<const uint8_t> payload = UbxPayload(state);
    const bool isNavPvt = state.MessageClass == kUbxClassNav && state.MessageId == kUbxIdNavPvt;
    navPvt = navPvt || isNavPvt;
    if (navPvtObserver_ && isNavPvt) navPvtObserver_(payload, followed);
    onMessage(state.MessageClass, state.MessageId, payload, now);
  });
  pacer_.OnRead(nowMs_(), reports, CarriesReceiverBytes(read, reportLength), navPvt);
  if (ready < 0) sleeper_.Sleep(kPollPauseMs);
  return true;
}

bool NavStream::Start(const std::function<int64_t()>& nowMs, int64_t probeMs,
                      bool switchedOnBefore) {
  nowMs_ = nowMs;
  if (switchedOnBefore) {
    SendRates(NavigationMessageRate(device_.Firmware().major, device_.Firmware().minor));
    switchedOn_ = true;
    return true;
  }
  bool alreadyOn = false;
  bool answered = false;
  if (const auto poll =
          BuildMessageRatePoll(device_.FeatureReportLength(), kUbxClassNav, kUbxIdNavPvt)) {
    device_.Send(*poll);
  }
  const int64_t deadline = nowMs() + probeMs;
  while (!answered && !alreadyOn && nowMs() < deadline) {
    const bool present = Read([&](uint8_t cls, uint8_t id, std::span<const uint8_t> payload,
                                  int64_t arrivalMs) {
      if (cls == kUbxClassCfg && id == kUbxIdCfgMsg && payload.size() > kCfgMsgPort0Rate &&
          payload[0] == kUbxClassNav && payload[1] == kUbxIdNavPvt) {
        answered = true;
        alreadyOn = alreadyOn || payload[kCfgMsgPort0Rate] != 0;
      }
      if (cls == kUbxClassNav) alreadyOn = true;
      // Epochs that arrive meanwhile are handed out by the first Poll.
      if (auto epoch = assembler_.OnUbxMessage(cls, id, payload, arrivalMs, &unusedUbx_))
        early_.push_back(std::move(*epoch));
    });
    if (!present) return false;
  }
  if (!alreadyOn) {
    SendRates(NavigationMessageRate(device_.Firmware().major, device_.Firmware().minor));
    switchedOn_ = true;
  }
  return true;
}

bool NavStream::Poll(std::vector<NavEpoch>& epochs) {
  for (NavEpoch& epoch : early_) epochs.push_back(std::move(epoch));
  early_.clear();
  const bool present = Read([&](uint8_t cls, uint8_t id, std::span<const uint8_t> payload,
                                int64_t arrivalMs) {
    if (auto epoch = assembler_.OnUbxMessage(cls, id, payload, arrivalMs, &unusedUbx_)) {
      epochs.push_back(std::move(*epoch));
    }
  });
  if (auto epoch = assembler_.HandOutDue(nowMs_())) epochs.push_back(std::move(*epoch));
  return present;
}

}  // namespace qtx::ctl
