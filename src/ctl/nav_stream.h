// The receiver's navigation epochs read from an opened device: its input reports framed into
// UBX messages, the NAV messages assembled into epochs, and the NAV messages switched on for as
// long as the stream needs them unless another program already had them on.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "device_session.h"
#include "read_pacer.h"
#include "gnss/nav_messages.h"
#include "gnss/ubx_parser.h"

namespace qtx {
class Sleeper;
}

namespace qtx::ctl {

class NavStream {
 public:
  NavStream(DeviceSession& device, Sleeper& sleeper);
  ~NavStream();  // switches the messages off again if this stream switched them on
  NavStream(const NavStream&) = delete;
  NavStream& operator=(const NavStream&) = delete;

  // Finds out whether the receiver already sends NAV-PVT to the device: it asks the receiver
  // for the rate and listens, until the answer or a NAV message comes or probeMs have passed.
  // Then switches the three messages on when they were off. With switchedOnBefore (this program
  // switched them on before the device was unplugged and plugged in again) they count as its
  // own whatever the receiver sends: they are switched on without probing, and off at the end.
  // False when the device is gone.
  bool Start(const std::function<int64_t()>& nowMs, int64_t probeMs,
             bool switchedOnBefore = false);
  // One read as the next report arrives: on the platform's descriptor, waited for at most
  // 250 ms (or until a signal); without one, the platform's read (at most 20 ms) and a pause of
  // 1 ms so that a loop of polls always lets time pass. Epochs completed by it, and an epoch
  // whose interval has passed since its NAV-PVT without a later one, are appended. False when
  // the device is gone.
  bool Poll(std::vector<NavEpoch>& epochs);
  // The epoch whose NAV-PVT is in while the rest is still awaited.
  std::optional<NavEpoch> Flush() { return assembler_.Flush(); }

  bool SwitchedOn() const { return switchedOn_; }
  // Called with each NAV-PVT payload as soon as the read that completed it returned, before
  // anything else is done with that read: the moment its caller takes as the arrival time.
  // followed is false for a read of a batch, which returned up to a batch's time after the report.
  void ObserveNavPvt(std::function<void(std::span<const uint8_t> payload, bool followed)> observer) {
    navPvtObserver_ = std::move(observer);
  }

  // Sees every read as it came, with the report length and the time it was taken (Start's
  // clock), before its messages are framed; what `record` writes.
  using ReadObserver = std::function<void(std::span<const uint8_t> read, std::size_t reportLength,
                                          int64_t nowMs)>;
  void SetReadObserver(ReadObserver observer) { observer_ = std::move(observer); }

 private:
  using MessageHandler =
      std::function<void(uint8_t, uint8_t, std::span<const uint8_t>, int64_t arrivalMs)>;
  bool Read(const MessageHandler& onMessage);
  void SendRates(uint8_t rate);

  DeviceSession& device_;
  Sleeper& sleeper_;
  std::unique_ptr<UbxFrameState> parser_;
  NavEpochAssembler assembler_;
  UnusedUbxLog unusedUbx_;  // says why a message of the receiver went unused
  ReadPacer pacer_;
  std::function<int64_t()> nowMs_ = [] { return int64_t{0}; };
  std::vector<uint8_t> buffer_;
  std::vector<NavEpoch> early_;  // completed while Start listened
  bool switchedOn_ = false;
  std::function<void(std::span<const uint8_t>, bool)> navPvtObserver_;
  ReadObserver observer_;
};

}  // namespace qtx::ctl
