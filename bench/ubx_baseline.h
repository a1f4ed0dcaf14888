// A plain UBX frame scanner over a whole buffer: the parser's state table in one local loop, the
// yardstick the parser benchmark is measured against and the oracle the parser fuzzer checks.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace qtx::bench {

// The scanner's state between buffers, so a frame may span any number of them.
struct UbxBaselineState {
  int state = 0;  // 0 to 8, the byte expected next, as in the window's parser
  uint8_t messageClass = 0;
  uint8_t messageId = 0;
  uint8_t checksumA = 0;
  uint8_t checksumB = 0;
  uint32_t length = 0;
  uint32_t index = 0;
  std::array<uint8_t, 32768> payload{};  // lengths from 0x8000 on are refused
};

// Runs the table over bytes; onFrame(class, id, payload) for each frame whose checksum matches.
// State lives in locals for the whole loop: no call and no memory round trip per byte.
template <typename OnFrame>
inline void ScanUbxBaseline(UbxBaselineState& s, std::span<const uint8_t> bytes,
                            OnFrame&& onFrame) {
  int state = s.state;
  uint8_t a = s.checksumA;
  uint8_t b = s.checksumB;
  uint32_t length = s.length;
  uint32_t index = s.index;
  for (const uint8_t c : bytes) {
    switch (state) {
      case 0:
        state = c == 0xB5 ? 1 : 0;
        break;
      case 1:
        a = 0;
        b = 0;
        state = c == 0x62 ? 2 : 0;
        break;
      case 2:
      case 3:
        if (c == 0xFF) {
          state = 0;
          break;
        }
        a = static_cast<uint8_t>(a + c);
        b = static_cast<uint8_t>(b + a);
        if (state == 2)
          s.messageClass = c;
        else
          s.messageId = c;
        ++state;
        break;
      case 4:
        a = static_cast<uint8_t>(a + c);
        b = static_cast<uint8_t>(b + a);
        length = c;
        state = 5;
        break;
      case 5:
        if (c >= 0x80) {
          state = 0;
          break;
        }
        a = static_cast<uint8_t>(a + c);
        b = static_cast<uint8_t>(b + a);
        length |= static_cast<uint32_t>(c) << 8;
        index = 0;
        state = length == 0 ? 7 : 6;
        break;
      case 6:
        a = static_cast<uint8_t>(a + c);
        b = static_cast<uint8_t>(b + a);
        s.payload[index] = c;
        if (++index == length) state = 7;
        break;
      case 7:
        state = c == a ? 8 : 0;
        break;
      default:
        if (c == b) {
          onFrame(s.messageClass, s.messageId, std::span<const uint8_t>(s.payload.data(), length));
        }
        state = 0;
        break;
    }
  }
  s.state = state;
  s.checksumA = a;
  s.checksumB = b;
  s.length = length;
  s.index = index;
}

}  // namespace qtx::bench
