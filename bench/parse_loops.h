// The three ways of framing a receiver capture that the benchmarks compare, each one out-of-line
// call per buffer so that callgrind can count the instructions of each alone.
#pragma once

#include <cstddef>
#include <cstdint>

#include "app_state.h"
#include "ubx_baseline.h"

namespace qtx::bench::gpsd {
struct LexerHead;
}

extern "C" {
// The window's frame parser, byte by byte as the poll tick calls it; returns the frames found.
uint64_t qtx_bench_parse_window(qtx::AppState* state, const uint8_t* bytes, std::size_t size);
// The window's whole-read framing over reads of 65-byte reports, as the poll tick calls it.
uint64_t qtx_bench_frame_reports(qtx::UbxFrameState* state, const uint8_t* reads,
                                 std::size_t size);
// The plain baseline loop over the same table.
uint64_t qtx_bench_parse_baseline(qtx::bench::UbxBaselineState* state, const uint8_t* bytes,
                                  std::size_t size);
// gpsd's packet lexer fed 62-byte reads, as the device's reports carry them; returns UBX packets
// found, NMEA sentences in *nmea.
uint64_t qtx_bench_parse_gpsd(qtx::bench::gpsd::LexerHead* lexer, const uint8_t* bytes,
                              std::size_t size, uint64_t* nmea);
}
