// Fuzzes the receiver byte stream through the UBX frame parser and the NAV decoders, checking the
// parser's frames, byte by byte, a read at a time and over reads of input reports, against the
// plain-machines oracle of the framing rule and the decoders' results for sanity.
#include <QLocale>
#include <QString>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>
#include <vector>

#include "app_state.h"
#include "fuzz_check.h"
#include "ubx_resync_oracle.h"
#include "device/input_report_fields.h"
#include "gnss/nav_messages.h"
#include "gnss/nav_text.h"
#include "gnss/satellite_chart.h"
#include "gnss/ubx_parser.h"

namespace {

using Bytes = std::vector<uint8_t>;

struct Frame {
  uint8_t messageClass;
  uint8_t messageId;
  Bytes payload;
  bool operator==(const Frame&) const = default;
};

void AppendFrame(Bytes& out, uint8_t cls, uint8_t id, uint16_t length,
                 std::span<const uint8_t> payload) {
  const std::size_t start = out.size();
  out.insert(out.end(), {0xB5, 0x62, cls, id, static_cast<uint8_t>(length),
                         static_cast<uint8_t>(length >> 8)});
  out.insert(out.end(), payload.begin(), payload.end());
  uint8_t a = 0;
  uint8_t b = 0;
  for (std::size_t i = start + 2; i < out.size(); ++i) {
    a = static_cast<uint8_t>(a + out[i]);
    b = static_cast<uint8_t>(b + a);
  }
  out.push_back(a);
  out.push_back(b);
}

// Structured input: records of garbage, well-formed frames (NAV ones mostly) and damaged frames,
// so the decoders see frames whose checksums a random stream would rarely get right.
Bytes BuildStream(std::span<const uint8_t> data) {
  static constexpr uint8_t kNavIds[] = {qtx::kUbxIdNavPvt, qtx::kUbxIdNavClock, qtx::kUbxIdNavSat,
                                        0x03};
  Bytes out;
  std::size_t pos = 0;
  const auto next = [&]() -> uint8_t { return pos < data.size() ? data[pos++] : 0; };
  while (pos < data.size()) {
    const uint8_t kind = next();
    if ((kind & 3) == 0) {
      const std::size_t n = std::min<std::size_t>(next() % 64, data.size() - pos);
      out.insert(out.end(), data.begin() + static_cast<std::ptrdiff_t>(pos),
                 data.begin() + static_cast<std::ptrdiff_t>(pos + n));
      pos += n;
      continue;
    }
    uint8_t cls = qtx::kUbxClassNav;
    uint8_t id = kNavIds[(kind >> 2) & 3];
    if ((kind & 3) == 2) {
      cls = next();
      id = next();
    }
    uint16_t length = static_cast<uint16_t>(next() | (next() << 8));
    // Mostly lengths the payload can carry; sometimes the announced length is kept as is.
    const bool honest = (kind & 0x10) == 0;
    if (honest) length = static_cast<uint16_t>(length % 1200);
    const std::size_t carried = honest ? length : std::min<std::size_t>(length, 2048);
    Bytes payload(carried, 0);
    for (std::size_t i = 0; i < carried && pos < data.size(); ++i) payload[i] = next();
    const std::size_t start = out.size();
    AppendFrame(out, cls, id, length, payload);
    if ((kind & 0x20) != 0 && out.size() > start + 2) {
      out[start + 2 + next() % (out.size() - start - 2)] ^= static_cast<uint8_t>(1 + next() % 255);
    }
    if ((kind & 0x40) != 0) {
      out.resize(out.size() - std::min<std::size_t>(next() % 16, out.size() - start));
    }
  }
  return out;
}

// What the window does with each message it uses, on an exact-size copy so that any read past
// the payload is caught.
void DecodeMessage(const Frame& frame) {
  if (frame.messageClass != qtx::kUbxClassNav) return;
  const std::span<const uint8_t> payload(frame.payload);
  switch (frame.messageId) {
    case qtx::kUbxIdNavPvt: {
      const auto pvt = qtx::DecodeNavPvt(payload);
      FUZZ_CHECK(pvt.has_value() == (payload.size() >= qtx::kNavPvtMinLength));
      if (!pvt) return;
      const QString utc = qtx::UtcText(*pvt);
      FUZZ_CHECK(!utc.isEmpty());
      static const QLocale german(QLocale::German, QLocale::Germany);
      for (const QLocale& locale : {QLocale::c(), german}) {
        const QString position =
            qtx::PositionText(pvt->lat * 1e-7, pvt->lon * 1e-7, pvt->hMSL * 0.001, locale);
        FUZZ_CHECK(position.startsWith(QLatin1Char(' ')));
      }
      break;
    }
    case qtx::kUbxIdNavClock:
      FUZZ_CHECK(qtx::DecodeNavClockDrift(payload).has_value() ==
                 (payload.size() >= qtx::kNavClockMinLength));
      break;
    case qtx::kUbxIdNavSat: {
      const auto header = qtx::DecodeNavSatHeader(payload);
      const qtx::SatelliteChart chart = qtx::ComputeSatelliteChart(payload, 1500.0f);
      FUZZ_CHECK(chart.satCount >= 0 && chart.satCount <= qtx::kBarCount);
      FUZZ_CHECK(chart.averageColour.has_value() == (chart.satCount > 0));
      FUZZ_CHECK(chart.cnoSum >= 0 && chart.cnoSum <= 255);
      if (!header) {
        FUZZ_CHECK(chart.satCount == 0);
        return;
      }
      std::size_t whole = 0;
      while (qtx::DecodeNavSatBlock(payload, whole)) ++whole;
      FUZZ_CHECK(whole == (payload.size() - qtx::kNavSatHeaderLength) / qtx::kNavSatBlockLength);
      FUZZ_CHECK(!qtx::DecodeNavSatBlock(payload, SIZE_MAX));
      for (int i = chart.satCount; i < qtx::kBarCount; ++i) {
        FUZZ_CHECK(chart.bars[static_cast<std::size_t>(i)].height == 0.0f);
      }
      break;
    }
    default:
      break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  static const auto state = std::make_unique<qtx::AppState>();
  static const auto pieces = std::make_unique<qtx::AppState>();
  static const auto reads = std::make_unique<qtx::AppState>();
  const std::span<const uint8_t> input(data + 1, size - 1);
  const Bytes stream = (data[0] & 1) != 0 ? BuildStream(input) : Bytes(input.begin(), input.end());

  // A fresh start for each input, as the window's load handler gives; the buffer is not cleared.
  qtx::ResetUbxParser(*state);
  qtx::ResetUbxParser(*pieces);
  qtx::ResetUbxParser(*reads);

  std::vector<Frame> parsed;
  std::vector<std::size_t> completedAt;  // the offset of each parsed frame's last byte
  for (std::size_t at = 0; at < stream.size(); ++at) {
    const uint8_t b = stream[at];
    if (qtx::ParseUbxByte(*state, b)) {
      completedAt.push_back(at);
      FUZZ_CHECK(state->ParserState == static_cast<int16_t>(qtx::UbxParserState::kChecksumB));
      FUZZ_CHECK(state->PayloadLength >= 0);
      const auto length = static_cast<std::size_t>(state->PayloadLength);
      parsed.push_back({state->MessageClass, state->MessageId,
                        Bytes(state->PayloadBuffer.begin(),
                              state->PayloadBuffer.begin() + static_cast<std::ptrdiff_t>(length))});
      DecodeMessage(parsed.back());
      qtx::FinishUbxMessage(*state);
    }
    FUZZ_CHECK(state->ParserState >= 0 && state->ParserState <= 8);
    FUZZ_CHECK(state->PayloadLength >= 0);
    if (state->ParserState == static_cast<int16_t>(qtx::UbxParserState::kPayload)) {
      FUZZ_CHECK(state->PayloadIndex >= 0 && state->PayloadIndex < state->PayloadLength);
    }
  }

  // The oracle must find exactly the same frames, and so must the whole-read framing fed in
  // report-sized pieces.
  qtx::fuzz::ResyncOracle oracle;
  oracle.Feed(stream);
  std::vector<Frame> expected;
  for (const qtx::fuzz::OracleFrame& f : oracle.Frames()) {
    expected.push_back({f.messageClass, f.messageId, f.payload});
  }
  FUZZ_CHECK(parsed == expected);

  std::vector<Frame> framed;
  const std::size_t piece = 1 + (data[0] >> 1) % 96;
  for (std::size_t at = 0; at < stream.size(); at += piece) {
    const std::size_t n = std::min(piece, stream.size() - at);
    qtx::FrameUbxBytes(*pieces, std::span<const uint8_t>(stream).subspan(at, n), [&] {
      FUZZ_CHECK(pieces->ParserState == static_cast<int16_t>(qtx::UbxParserState::kChecksumB));
      const auto length = static_cast<std::size_t>(pieces->PayloadLength);
      framed.push_back({pieces->MessageClass, pieces->MessageId,
                        Bytes(pieces->PayloadBuffer.begin(),
                              pieces->PayloadBuffer.begin() + static_cast<std::ptrdiff_t>(length))});
    });
  }
  FUZZ_CHECK(framed == expected);

  // The poll tick's walk over reads of input reports carrying the stream, one report in seven
  // carrying nothing: the frames whose last byte lies in the whole reports, as the parser had
  // them, since each frame is handled as its last byte arrives.
  const std::size_t reportLength = qtx::kReportFirstReceiverByte + 1 + (data[0] >> 2) % 62;
  const std::size_t carried = reportLength - qtx::kReportFirstReceiverByte;
  const std::size_t wholeReports = stream.size() / carried;
  Bytes reports;
  for (std::size_t r = 0; r < wholeReports; ++r) {
    if (r % 7 == 3) {
      Bytes empty(reportLength, 0xB5);
      empty[qtx::kReportDataPresentByte] = 0;
      reports.insert(reports.end(), empty.begin(), empty.end());
    }
    Bytes report(qtx::kReportFirstReceiverByte, 0x00);
    report[qtx::kReportDataPresentByte] = static_cast<uint8_t>(carried);
    report.insert(report.end(), stream.begin() + static_cast<std::ptrdiff_t>(r * carried),
                  stream.begin() + static_cast<std::ptrdiff_t>((r + 1) * carried));
    reports.insert(reports.end(), report.begin(), report.end());
  }
  std::vector<Frame> inWholeReports;
  for (std::size_t i = 0; i < parsed.size() && completedAt[i] < wholeReports * carried; ++i) {
    inWholeReports.push_back(parsed[i]);
  }
  std::vector<Frame> walked;
  const std::size_t readLength = reportLength * (1 + data[0] % 200);
  for (std::size_t at = 0; at < reports.size(); at += readLength) {
    const std::size_t n = std::min(readLength, reports.size() - at);
    qtx::FrameUbxReports(*reads, std::span<const uint8_t>(reports).subspan(at, n), reportLength,
                         [&] {
      FUZZ_CHECK(reads->ParserState == static_cast<int16_t>(qtx::UbxParserState::kChecksumB));
      const auto length = static_cast<std::size_t>(reads->PayloadLength);
      walked.push_back({reads->MessageClass, reads->MessageId,
                        Bytes(reads->PayloadBuffer.begin(),
                              reads->PayloadBuffer.begin() + static_cast<std::ptrdiff_t>(length))});
    });
  }
  FUZZ_CHECK(walked == inWholeReports);
  return 0;
}
