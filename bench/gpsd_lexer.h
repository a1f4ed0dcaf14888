// gpsd's packet lexer (libgpsdpacket, shipped without a header): the entry points and the leading
// fields of its lexer record, as gpsd's own Python binding declares them.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qtx::bench::gpsd {

inline constexpr std::size_t kBufferSize = 18433;  // MAX_PACKET_LENGTH * 2 + 1 in gpsd 3.22
inline constexpr int kUbxPacket = 11;
inline constexpr int kNmeaPacket = 1;

// The record's head; the library's record is longer (fvi_size_lexer bytes) and is allocated so.
struct LexerHead {
  int packetType;
  unsigned state;
  std::size_t length;
  unsigned char inbuffer[kBufferSize];
  std::size_t inbuflen;
  unsigned char* inbufptr;
  unsigned char outbuffer[kBufferSize];
  std::size_t outbuflen;
  unsigned long charCounter;
};

extern "C" {
extern std::size_t fvi_size_lexer;
extern std::size_t fvi_size_buffer;
void lexer_init(LexerHead* lexer);
void packet_parse(LexerHead* lexer);
}

}  // namespace qtx::bench::gpsd
