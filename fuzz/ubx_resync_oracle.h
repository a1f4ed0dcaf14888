// The framing rule written out the plain way, as the oracle of the stream fuzzer: outside a
// frame the sync search of the frame table; every sync pair whose first byte lies inside an
// unfinished frame starts one more machine of the same table; the first machine to match both
// checksum bytes (the earliest-starting one of a byte) gives the frame and every other machine
// stops with it.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace qtx::fuzz {

struct OracleFrame {
  uint8_t messageClass;
  uint8_t messageId;
  std::vector<uint8_t> payload;
  bool operator==(const OracleFrame&) const = default;
};

class ResyncOracle {
 public:
  void Feed(std::span<const uint8_t> bytes) {
    for (const uint8_t x : bytes) Take(x);
  }
  const std::vector<OracleFrame>& Frames() const { return frames_; }

 private:
  enum class Result { kGoesOn, kFails, kMatches };
  struct Machine {
    int state = 2;  // the class byte comes next
    uint8_t messageClass = 0;
    uint8_t messageId = 0;
    uint8_t a = 0;
    uint8_t b = 0;
    uint32_t length = 0;
    std::vector<uint8_t> payload;
  };

  static void Sum(Machine& m, uint8_t x) {
    m.a = static_cast<uint8_t>(m.a + x);
    m.b = static_cast<uint8_t>(m.b + m.a);
  }

  static Result Step(Machine& m, uint8_t x) {
    switch (m.state) {
      case 2:
      case 3:
        if (x == 0xFF) return Result::kFails;
        Sum(m, x);
        (m.state == 2 ? m.messageClass : m.messageId) = x;
        ++m.state;
        return Result::kGoesOn;
      case 4:
        Sum(m, x);
        m.length = x;
        m.state = 5;
        return Result::kGoesOn;
      case 5:
        if (x >= 0x80) return Result::kFails;
        Sum(m, x);
        m.length |= static_cast<uint32_t>(x) << 8;
        m.state = m.length == 0 ? 7 : 6;
        return Result::kGoesOn;
      case 6:
        Sum(m, x);
        m.payload.push_back(x);
        if (m.payload.size() == m.length) m.state = 7;
        return Result::kGoesOn;
      case 7:
        if (x != m.a) return Result::kFails;
        m.state = 8;
        return Result::kGoesOn;
      default:
        return x == m.b ? Result::kMatches : Result::kFails;
    }
  }

  void Take(uint8_t x) {
    const bool inside = !open_.empty();
    const bool syncPair = pendingSync1_ && x == 0x62;
    pendingSync1_ = false;
    std::vector<Machine> goingOn;
    for (Machine& m : open_) {
      const Result r = Step(m, x);
      if (r == Result::kMatches) {
        frames_.push_back({m.messageClass, m.messageId, m.payload});
        open_.clear();
        sync1_ = false;
        return;
      }
      if (r == Result::kGoesOn) goingOn.push_back(std::move(m));
    }
    open_ = std::move(goingOn);
    if (!inside) {
      // The sync search: every sync byte 1 may be the start, the one after another too.
      if (sync1_ && x == 0x62) open_.emplace_back();
      sync1_ = x == 0xB5;
    }
    if (syncPair) open_.emplace_back();
    pendingSync1_ = inside && x == 0xB5;
  }

  std::vector<Machine> open_;
  bool sync1_ = false;
  bool pendingSync1_ = false;
  std::vector<OracleFrame> frames_;
};

}  // namespace qtx::fuzz
