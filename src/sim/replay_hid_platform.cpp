// Reads from a queue or a replayed buffer instead of the simulated devices.
#include "replay_hid_platform.h"

#include <algorithm>
#include <utility>

namespace qtx::sim {

bool ReplayHidPlatform::Read(Handle handle, std::span<uint8_t> buffer, uint32_t& bytesRead) {
  ++reads_;
  lastAsked_ = buffer.size();
  lastBuffer_ = buffer.data();
  lastByte0_ = buffer.empty() ? -1 : buffer[0];
  if (onRead_) std::exchange(onRead_, nullptr)();
  if (queued_.empty() && replay_.empty()) return Inner().Read(handle, buffer, bytesRead);
  bytesRead = 0;
  // A queued read stays queued for a handle the bus no longer serves.
  HidAttributes probe;
  if (!Inner().GetAttributes(handle, probe)) return false;
  if (queued_.empty()) return Deliver(replay_, buffer, bytesRead);
  const std::vector<uint8_t> next = std::move(queued_.front());
  queued_.pop_front();
  return Deliver(next, buffer, bytesRead);
}

bool ReplayHidPlatform::Deliver(std::span<const uint8_t> read, std::span<uint8_t> buffer,
                                uint32_t& bytesRead) {
  const std::size_t n = std::min(read.size(), buffer.size());
  std::copy_n(read.begin(), n, buffer.begin());
  bytesRead = static_cast<uint32_t>(n);
  return true;
}

}  // namespace qtx::sim
