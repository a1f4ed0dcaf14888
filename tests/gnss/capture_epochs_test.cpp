// gpsd's real u-blox captures through the window's read path: the whole-read framing of input
// reports as the poll tick reads them, the byte-at-a-time parser, and the epoch assembler the
// history, watch and the service share. Every NAV-PVT must become one epoch with gpsd's time,
// position and fix, with its satellites where its NAV-SAT came, however the bytes are cut into
// reads and whatever line noise lies between the frames.
#include <gtest/gtest.h>

#include <memory>

#include "device/input_report_fields.h"
#include "gnss/nav_messages.h"
#include "gnss/ubx_parser.h"
#include "support/receiver_captures.h"

namespace qtx {
namespace {

using testing::Capture;
using testing::EpochSeen;

constexpr std::size_t kReportLength = 65;

EpochSeen Seen(const NavEpoch& e) {
  EpochSeen seen;
  seen.itow = e.itow_ms;
  if (e.utc_valid) seen.utc = Iso8601UtcText(e.utc_unix_ms);
  seen.lat = e.lat_deg;
  seen.lon = e.lon_deg;
  seen.altMsl = e.alt_msl_m;
  seen.fixType = e.fix_type;
  seen.satellitesUsed = e.satellites_used;
  if (e.satellites_with_signal) seen.satellitesWithSignal = *e.satellites_with_signal;
  seen.cnoAverage = e.cno_avg_dbhz;
  return seen;
}

// Line noise after every frame: a few bytes of a small generator, every third run ending in a
// stray sync byte 1 right before the next frame's own.
std::vector<uint8_t> WithNoise(const Capture& capture) {
  uint32_t state = 7308;
  const auto next = [&] {
    state = state * 1103515245u + 12345u;
    return static_cast<uint8_t>(state >> 16);
  };
  std::vector<uint8_t> out;
  std::size_t from = 0;
  for (std::size_t n = 0; n < capture.frameEnds.size(); ++n) {
    const std::size_t end = capture.frameEnds[n];
    out.insert(out.end(), capture.stream.begin() + static_cast<std::ptrdiff_t>(from),
               capture.stream.begin() + static_cast<std::ptrdiff_t>(end));
    for (int i = next() % 9; i > 0; --i) out.push_back(next());
    if (n % 3 == 0) out.push_back(0xB5);
    from = end;
  }
  out.insert(out.end(), capture.stream.begin() + static_cast<std::ptrdiff_t>(from),
             capture.stream.end());
  return out;
}

// The receiver bytes in full reports of kReportLength bytes, the last one filled up with the
// receiver's idle filler.
std::vector<uint8_t> AsReports(const std::vector<uint8_t>& stream) {
  const std::size_t carried = kReportLength - kReportFirstReceiverByte;
  std::vector<uint8_t> reports;
  for (std::size_t at = 0; at < stream.size(); at += carried) {
    std::vector<uint8_t> report(kReportLength, 0xFF);
    report[0] = 0;
    report[kReportStatusByte] = kStatusAntennaOkBit | kStatusSignalOkBit;
    report[kReportDataPresentByte] = static_cast<uint8_t>(carried);
    const std::size_t n = std::min(carried, stream.size() - at);
    std::copy_n(stream.begin() + static_cast<std::ptrdiff_t>(at), n,
                report.begin() + kReportFirstReceiverByte);
    reports.insert(reports.end(), report.begin(), report.end());
  }
  return reports;
}

// Hands every framed message to the assembler; the epoch still waiting at the end comes last.
class Collector {
 public:
  void Take(const UbxFrameState& state) {
    const auto payload = std::span<const uint8_t>(state.PayloadBuffer)
                             .first(static_cast<std::size_t>(state.PayloadLength));
    if (auto epoch = assembler_.OnUbxMessage(state.MessageClass, state.MessageId, payload)) {
      epochs_.push_back(Seen(*epoch));
    }
  }
  std::vector<EpochSeen> Finish() {
    if (auto epoch = assembler_.Flush()) epochs_.push_back(Seen(*epoch));
    return epochs_;
  }

 private:
  NavEpochAssembler assembler_;
  std::vector<EpochSeen> epochs_;
};

// The whole-read framing over reads of readBytes receiver bytes each.
std::vector<EpochSeen> ByWholeReads(const std::vector<uint8_t>& stream, std::size_t readBytes) {
  const auto state = std::make_unique<UbxFrameState>();
  ResetUbxParser(*state);
  Collector collector;
  for (std::size_t at = 0; at < stream.size(); at += readBytes) {
    const std::size_t n = std::min(readBytes, stream.size() - at);
    FrameUbxBytes(*state, std::span<const uint8_t>(stream).subspan(at, n),
                  [&] { collector.Take(*state); });
  }
  return collector.Finish();
}

// The poll tick's path: reads of whole input reports, so many at a time.
std::vector<EpochSeen> ByReportReads(const std::vector<uint8_t>& stream, std::size_t perRead) {
  const std::vector<uint8_t> reports = AsReports(stream);
  const auto state = std::make_unique<UbxFrameState>();
  ResetUbxParser(*state);
  Collector collector;
  const std::size_t readLength = perRead * kReportLength;
  for (std::size_t at = 0; at < reports.size(); at += readLength) {
    const std::size_t n = std::min(readLength, reports.size() - at);
    FrameUbxReports(*state, std::span<const uint8_t>(reports).subspan(at, n), kReportLength,
                    [&] { collector.Take(*state); });
  }
  return collector.Finish();
}

std::vector<EpochSeen> ByteByByte(const std::vector<uint8_t>& stream) {
  const auto state = std::make_unique<UbxFrameState>();
  ResetUbxParser(*state);
  Collector collector;
  for (const uint8_t b : stream) {
    if (ParseUbxByte(*state, b)) {
      collector.Take(*state);
      FinishUbxMessage(*state);
    }
  }
  return collector.Finish();
}

class CaptureEpochs : public ::testing::TestWithParam<std::string> {};

TEST_P(CaptureEpochs, EveryNavPvtIsOneEpochHoweverTheBytesComeAndWhateverNoiseLiesBetween) {
  const Capture capture = testing::LoadCapture(GetParam());
  ASSERT_FALSE(capture.frameEnds.empty());
  for (const bool noisy : {false, true}) {
    const std::vector<uint8_t> stream = noisy ? WithNoise(capture) : capture.stream;
    SCOPED_TRACE(noisy ? "line noise between the frames" : "as recorded");
    for (const std::size_t readBytes : {1, 7, 62, 4096}) {
      SCOPED_TRACE("reads of " + std::to_string(readBytes) + " bytes");
      testing::ExpectEpochsOfCapture(capture, ByWholeReads(stream, readBytes));
    }
    for (const std::size_t perRead : {1, 7, 62}) {
      SCOPED_TRACE("reads of " + std::to_string(perRead) + " input reports");
      testing::ExpectEpochsOfCapture(capture, ByReportReads(stream, perRead));
    }
    SCOPED_TRACE("one byte at a time");
    testing::ExpectEpochsOfCapture(capture, ByteByByte(stream));
  }
}

INSTANTIATE_TEST_SUITE_P(Captures, CaptureEpochs, ::testing::ValuesIn(testing::CaptureNames()),
                         [](const auto& info) {
                           std::string name = info.param;
                           std::replace(name.begin(), name.end(), '-', '_');
                           return name;
                         });

}  // namespace
}  // namespace qtx
