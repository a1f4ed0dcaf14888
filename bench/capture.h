// A deterministic receiver capture for the benchmarks: the byte stream a device passes on in one
// second after another, and the same bytes packed into the input reports of full reads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "device/input_report_fields.h"

namespace qtx::bench {

struct CaptureStats {
  std::size_t frames = 0;     // frames with a correct checksum
  std::size_t corrupted = 0;  // frames damaged on purpose
  std::size_t nmeaLines = 0;
  std::size_t garbageBytes = 0;
};

// epochs navigation epochs of NAV-PVT, NAV-CLOCK and NAV-SAT (20 to 40 satellites), with ACKs,
// NMEA sentences, idle filler, random garbage and some corrupted frames between them. Another
// navClass gives frames of the same shape that the window does not use.
std::vector<uint8_t> MakeReceiverCapture(int epochs, CaptureStats* stats = nullptr,
                                         uint8_t navClass = 0x01);

// The same kind of stream from a noisier line: one frame in a hundred has a flipped bit or is
// cut short, and the line noise between epochs holds false sync pairs, each followed by a
// header read from the noise (a length of up to 32 KB).
std::vector<uint8_t> MakeNoisyReceiverCapture(int epochs, CaptureStats* stats = nullptr);

// About 50 MB of each, the captures the throughput figures are measured on.
inline constexpr int kLargeCaptureEpochs = 87000;
const std::vector<uint8_t>& LargeCapture();
const std::vector<uint8_t>& LargeNoisyCapture(CaptureStats* stats = nullptr);

inline constexpr std::size_t kReportLength = 65;            // report-ID byte included
inline constexpr std::size_t kReceiverBytesPerReport = kReportLength - kReportFirstReceiverByte;  // 62
inline constexpr std::size_t kReportsPerFullRead = 200;     // 13,000 bytes

// The reports of one full read carrying receiver bytes from capture at offset on (wrapping),
// each with status 0x05 (antenna OK, signal OK).
std::vector<uint8_t> FullRead(const std::vector<uint8_t>& capture, std::size_t& offset);

// The whole capture packed into consecutive 65-byte reports, the last one padded with filler.
std::vector<uint8_t> PackIntoReports(const std::vector<uint8_t>& capture);

}  // namespace qtx::bench
