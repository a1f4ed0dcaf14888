// Where a simulated device's receiver bytes come from: the receiver model, or a recording played
// back. The device packs whatever the source puts out into its input reports.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace qtx::sim {

// Bytes the receiver put on its host port, and the simulation time at which it did.
struct TimedFrame {
  int64_t atMs = 0;
  std::vector<uint8_t> bytes;
};

class ReceiverSource {
 public:
  virtual ~ReceiverSource() = default;
  // Starts again at nowMs, as a receiver powered up.
  virtual void PowerUp(int64_t nowMs) = 0;
  // Everything put out up to nowMs, oldest first.
  virtual std::vector<TimedFrame> AdvanceTo(int64_t nowMs) = 0;
  // When the next bytes come if nothing changes; INT64_MAX when none will.
  virtual int64_t NextOutputMs() const = 0;
  // A UBX message from the host, as the device unwrapped it, received at nowMs; the answers.
  virtual std::vector<TimedFrame> HandleMessage(uint8_t messageClass, uint8_t messageId,
                                                std::span<const uint8_t> payload,
                                                int64_t nowMs) = 0;
  // Whether the receiver had a fix at simMs: the device's signal flag.
  virtual bool HasFix(int64_t simMs) const = 0;
  // The whole status byte as recorded with the latest bytes out, for a recording that has it.
  virtual std::optional<uint8_t> RecordedStatus() const { return std::nullopt; }
};

}  // namespace qtx::sim
