// The framing loops of the parser benchmarks and of the instruction counts.
#include "parse_loops.h"

#include <algorithm>
#include <cstring>

#include "capture.h"
#include "gnss/ubx_parser.h"

#ifdef QTX_HAVE_GPSD_PACKET
#include "gpsd_lexer.h"
#endif

extern "C" {

// Each function runs one framing method over a buffer and returns the number of frames it
// completed. Parser state belongs to the caller and is not reset here, so a frame cut off at the
// end of one buffer can be completed by the next call. The functions stay out of line with C
// names, which keeps their costs apart.
__attribute__((noinline)) uint64_t qtx_bench_parse_window(qtx::AppState* state,
                                                          const uint8_t* bytes, std::size_t size) {
  uint64_t frames = 0;
  for (std::size_t i = 0; i < size; ++i) {
    if (qtx::ParseUbxByte(*state, bytes[i])) {
      ++frames;
      qtx::FinishUbxMessage(*state);
    }
  }
  return frames;
}

__attribute__((noinline)) uint64_t qtx_bench_frame_reports(qtx::UbxFrameState* state,
                                                           const uint8_t* reads,
                                                           std::size_t size) {
  uint64_t frames = 0;
  // The report length tells the framing where each 65-byte report starts within the read.
  qtx::FrameUbxReports(*state, std::span<const uint8_t>(reads, size), qtx::bench::kReportLength,
                       [&] { ++frames; });
  return frames;
}

__attribute__((noinline)) uint64_t qtx_bench_parse_baseline(qtx::bench::UbxBaselineState* state,
                                                            const uint8_t* bytes,
                                                            std::size_t size) {
  uint64_t frames = 0;
  // The callback only counts, so no payload is copied out.
  qtx::bench::ScanUbxBaseline(*state, std::span<const uint8_t>(bytes, size),
                              [&](uint8_t, uint8_t, std::span<const uint8_t>) { ++frames; });
  return frames;
}

#ifdef QTX_HAVE_GPSD_PACKET
__attribute__((noinline)) uint64_t qtx_bench_parse_gpsd(qtx::bench::gpsd::LexerHead* lexer,
                                                        const uint8_t* bytes, std::size_t size,
                                                        uint64_t* nmea) {
  namespace gpsd = qtx::bench::gpsd;
  constexpr std::size_t kRead = 62;
  uint64_t ubx = 0;
  for (std::size_t at = 0; at < size; at += kRead) {
    // The last read may be shorter than 62 bytes.
    const std::size_t n = std::min(kRead, size - at);
    // What packet_get does after its read(): append, then take every packet now complete.
    if (lexer->inbuflen + n > gpsd::kBufferSize) gpsd::lexer_init(lexer);
    std::memcpy(lexer->inbuffer + lexer->inbuflen, bytes + at, n);
    lexer->inbuflen += n;
    // One read can complete several packets, so parsing repeats until the output length is zero;
    // the unfinished rest waits for the next read.
    for (;;) {
      gpsd::packet_parse(lexer);
      if (lexer->outbuflen == 0) break;
      if (lexer->packetType == gpsd::kUbxPacket) ++ubx;
      // Adds to the caller's count, which must be set before the call.
      if (lexer->packetType == gpsd::kNmeaPacket) ++*nmea;
    }
  }
  return ubx;
}
#else
// Keeps callers linking without the gpsd library; the NMEA count is left untouched.
uint64_t qtx_bench_parse_gpsd(qtx::bench::gpsd::LexerHead*, const uint8_t*, std::size_t,
                              uint64_t*) {
  return 0;
}
#endif

}  // extern "C"
