// The UBX frame parser's fields: the frame being rebuilt and its running checksums.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "gnss/ubx_resync.h"

namespace qtx {

inline constexpr std::size_t kPayloadBufferSize = 64001;  // UBX payload indices 0 to 64000

struct UbxFrameState {
  int16_t ParserState = 0;  // a UbxParserState value
  std::array<uint8_t, kPayloadBufferSize> PayloadBuffer{};
  int16_t PayloadIndex = 0;
  uint8_t MessageClass = 0;
  uint8_t MessageId = 0;
  int16_t PayloadLength = 0;
  uint8_t ChecksumA = 0;
  uint8_t ChecksumB = 0;
  UbxResync Resync;  // frames begun inside an unfinished frame
};

}  // namespace qtx
