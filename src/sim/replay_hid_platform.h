// The simulated bus with reads given by the caller: queued reads delivered one each, or one read
// replayed on every call while it is set. Everything else goes to the bus, and a read on a handle
// the bus no longer serves fails as it would. The poll-loop tests and the benchmarks use it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <span>
#include <vector>

#include "forwarding_hid_platform.h"

namespace qtx::sim {

class ReplayHidPlatform final : public ForwardingHidPlatform {
 public:
  // inner must outlive this platform.
  explicit ReplayHidPlatform(HidPlatform& inner) : ForwardingHidPlatform(inner) {}

  // The next read returns bytes (cut to the caller's buffer); queued reads go first, in order.
  void Queue(std::vector<uint8_t> bytes) { queued_.push_back(std::move(bytes)); }
  // While set and nothing is queued, every read returns read whole; an empty span ends it.
  // read must stay valid while it is set.
  void Replay(std::span<const uint8_t> read) { replay_ = read; }
  // Runs at the start of the next read, before it delivers anything.
  void OnNextRead(std::function<void()> action) { onRead_ = std::move(action); }

  bool Read(Handle handle, std::span<uint8_t> buffer, uint32_t& bytesRead) override;

  int Reads() const { return reads_; }
  // The buffer of the last read as the caller passed it.
  std::size_t LastAsked() const { return lastAsked_; }
  const uint8_t* LastBuffer() const { return lastBuffer_; }
  int LastByte0() const { return lastByte0_; }  // -1 for an empty buffer

 private:
  static bool Deliver(std::span<const uint8_t> read, std::span<uint8_t> buffer,
                      uint32_t& bytesRead);

  std::deque<std::vector<uint8_t>> queued_;
  std::span<const uint8_t> replay_;
  std::function<void()> onRead_;
  int reads_ = 0;
  std::size_t lastAsked_ = 0;
  const uint8_t* lastBuffer_ = nullptr;
  int lastByte0_ = -1;
};

}  // namespace qtx::sim
