// Test-side helpers for the simulated bus: the tests' own UBX deframer and report builders, kept
// apart from the program's parser so that the simulation is checked against something else.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <vector>

#include "sim_bus.h"
#include "device/hid_platform.h"
#include "support/ubx_oracles.h"

namespace qtx::sim::testing {

struct Frame {
  uint8_t messageClass = 0;
  uint8_t messageId = 0;
  std::vector<uint8_t> payload;
};

// Every frame in stream with a correct checksum, in order; other bytes are skipped.
inline std::vector<Frame> Deframe(std::span<const uint8_t> stream) {
  std::vector<Frame> frames;
  std::size_t i = 0;
  while (i + 8 <= stream.size()) {
    if (stream[i] != 0xB5 || stream[i + 1] != 0x62) {
      ++i;
      continue;
    }
    const std::size_t length = stream[i + 4] | (stream[i + 5] << 8);
    if (i + 8 + length > stream.size()) break;
    const auto checksum = qtx::testing::UbxChecksum(stream.subspan(i + 2, 4 + length));
    if (stream[i + 6 + length] != checksum[0] || stream[i + 7 + length] != checksum[1]) {
      ++i;
      continue;
    }
    frames.push_back(Frame{stream[i + 2], stream[i + 3],
                           std::vector<uint8_t>(stream.begin() + static_cast<std::ptrdiff_t>(i + 6),
                                                stream.begin() + static_cast<std::ptrdiff_t>(i + 6 + length))});
    i += 8 + length;
  }
  return frames;
}

inline std::vector<Frame> FramesOf(std::span<const Frame> frames, uint8_t messageClass, uint8_t messageId) {
  std::vector<Frame> matching;
  for (const Frame& f : frames) {
    if (f.messageClass == messageClass && f.messageId == messageId) matching.push_back(f);
  }
  return matching;
}

// The receiver bytes of whole reports in a read, as the host takes them: bytes 3 to L-1 of every
// report whose byte 2 is non-zero.
inline std::vector<uint8_t> ReceiverBytes(std::span<const uint8_t> read, std::size_t reportLength) {
  std::vector<uint8_t> bytes;
  if (reportLength < 4) return bytes;
  for (std::size_t at = 0; at + reportLength <= read.size(); at += reportLength) {
    if (read[at + 2] == 0) continue;
    bytes.insert(bytes.end(), read.begin() + static_cast<std::ptrdiff_t>(at + 3),
                 read.begin() + static_cast<std::ptrdiff_t>(at + reportLength));
  }
  return bytes;
}

// One read with the window's buffer size; fails the test's expectations through ok.
inline std::vector<uint8_t> ReadOnce(SimBus& bus, Handle handle, bool* ok = nullptr,
                                     std::size_t bufferSize = 13000) {
  std::vector<uint8_t> buffer(bufferSize, 0);
  uint32_t got = 0;
  const bool result = bus.Read(handle, buffer, got);
  if (ok != nullptr) *ok = result;
  buffer.resize(result ? got : 0);
  return buffer;
}

// Advances the clock in 10 ms ticks for durationMs, reading after each, as the poll loop does.
inline std::vector<uint8_t> PollFor(SimBus& bus, VirtualClock& clock, Handle handle, int64_t durationMs) {
  std::vector<uint8_t> all;
  for (int64_t t = 0; t < durationMs; t += 10) {
    clock.Advance(10);
    const std::vector<uint8_t> read = ReadOnce(bus, handle);
    all.insert(all.end(), read.begin(), read.end());
  }
  return all;
}

// A command report: report ID 0, code, payload, zero-filled to length.
inline std::vector<uint8_t> CommandReport(uint8_t code, std::initializer_list<uint8_t> payload,
                                          std::size_t length = 65) {
  std::vector<uint8_t> report(length, 0);
  if (length > 1) report[1] = code;
  std::size_t at = 2;
  for (uint8_t b : payload) {
    if (at < length) report[at] = b;
    ++at;
  }
  return report;
}

using qtx::testing::RateCommand;

inline int32_t I32At(std::span<const uint8_t> p, std::size_t at) {
  return static_cast<int32_t>(p[at] | (p[at + 1] << 8) | (p[at + 2] << 16) |
                              (static_cast<uint32_t>(p[at + 3]) << 24));
}

inline uint16_t U16At(std::span<const uint8_t> p, std::size_t at) {
  return static_cast<uint16_t>(p[at] | (p[at + 1] << 8));
}

}  // namespace qtx::sim::testing
