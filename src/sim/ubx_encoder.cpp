// UBX frame encoding as the receiver emits it.
#include "ubx_encoder.h"

namespace qtx::sim::ubx {

// Builds a frame in one vector, header then payload, and has FletcherChecksum sum what was written
// before the two sums are appended.
Checksum FletcherChecksum(std::span<const uint8_t> bytes) {
  Checksum sum;
  for (uint8_t byte : bytes) {
    sum.a = static_cast<uint8_t>(sum.a + byte);
    // b adds up the running a, so byte order counts: 01 02 gives a=3, b=4, while 02 01 gives a=3,
    // b=5.
    sum.b = static_cast<uint8_t>(sum.b + sum.a);
  }
  return sum;
}

std::vector<uint8_t> EncodeFrame(uint8_t messageClass, uint8_t messageId,
                                 std::span<const uint8_t> payload) {
  if (payload.size() > kMaxPayload) payload = payload.first(kMaxPayload);
  const auto length = static_cast<uint16_t>(payload.size());
  std::vector<uint8_t> frame;
  frame.reserve(payload.size() + kFrameOverhead);
  frame.insert(frame.end(), {kSync1, kSync2, messageClass, messageId,
                             static_cast<uint8_t>(length & 0xFF), static_cast<uint8_t>(length >> 8)});
  frame.insert(frame.end(), payload.begin(), payload.end());
  // The two sync bytes stay outside the sum; an empty payload still leaves four bytes to sum.
  const Checksum sum = FletcherChecksum(std::span<const uint8_t>(frame).subspan(2));
  frame.push_back(sum.a);
  frame.push_back(sum.b);
  return frame;
}

}  // namespace qtx::sim::ubx
