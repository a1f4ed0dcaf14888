// The whole-read framing against the byte-at-a-time parser: the payload run that stops after a
// sync byte, and a long mixed stream walked as the poll tick walks a read of input reports.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "device/input_report_fields.h"
#include "gnss/ubx_parser.h"
#include "support/ubx_oracles.h"

namespace qtx {
namespace {

using Bytes = std::vector<uint8_t>;

constexpr uint8_t kStop = 0xB5;
constexpr uint8_t kUntouched = 0xEE;  // what the destination holds before a run

struct StopCase {
  const char* name;
  int stopAt;  // where the stop byte lies in the source, -1 for nowhere
};

class UbxChecksumCopyUpTo : public ::testing::TestWithParam<StopCase> {};

// Every run length, with the buffers ending at the run or leaving room for whole blocks.
TEST_P(UbxChecksumCopyUpTo, TakesUpToAndWithTheStopByteAndSumsAsByteByByte) {
  Bytes source(240);
  // No byte of this pattern in the first 120 is the stop byte.
  for (std::size_t i = 0; i < source.size(); ++i) source[i] = static_cast<uint8_t>(i * 37 + 201);
  if (GetParam().stopAt >= 0) source[static_cast<std::size_t>(GetParam().stopAt)] = kStop;
  for (std::size_t n = 0; n <= 100; ++n) {
    for (const std::size_t extra : {std::size_t{0}, std::size_t{7}, std::size_t{100}}) {
      SCOPED_TRACE("n " + std::to_string(n) + " room beyond " + std::to_string(extra));
      std::size_t want = n;
      if (GetParam().stopAt >= 0 && static_cast<std::size_t>(GetParam().stopAt) < n) {
        want = static_cast<std::size_t>(GetParam().stopAt) + 1;
      }
      uint8_t wantA = 0x5A;
      uint8_t wantB = 0xC3;
      for (std::size_t i = 0; i < want; ++i) {
        wantA = static_cast<uint8_t>(wantA + source[i]);
        wantB = static_cast<uint8_t>(wantB + wantA);
      }
      Bytes copy(n + extra, kUntouched);
      uint8_t a = 0x5A;
      uint8_t b = 0xC3;
      const std::size_t taken =
          CopyAndChecksumUpTo(source.data(), n, n + extra, copy.data(), copy.size(), kStop, a, b);
      ASSERT_EQ(taken, want);
      Bytes expected(source.begin(), source.begin() + static_cast<std::ptrdiff_t>(want));
      expected.resize(copy.size(), kUntouched);
      EXPECT_EQ(copy, expected);
      EXPECT_EQ(a, wantA);
      EXPECT_EQ(b, wantB);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    UbxChecksumCopy, UbxChecksumCopyUpTo,
    ::testing::Values(StopCase{"NoStopByte", -1}, StopCase{"StopFirst", 0},
                      StopCase{"StopSecond", 1}, StopCase{"StopEndsTheFirstBlock", 15},
                      StopCase{"StopStartsTheSecondBlock", 16},
                      StopCase{"StopInTheSecondBlock", 17},
                      StopCase{"StopEndsTheSecondBlock", 31},
                      StopCase{"StopStartsTheThirdBlock", 32},
                      StopCase{"StopInTheThirdBlock", 40}, StopCase{"StopLateInTheRun", 63},
                      StopCase{"StopAtTheLastByte", 99}),
    [](const auto& info) { return std::string(info.param.name); });

// A small deterministic generator, so the stream is the same on every run.
class Draws {
 public:
  uint32_t Next() {
    state_ = state_ * 1103515245u + 12345u;
    return state_ >> 8;
  }

 private:
  uint32_t state_ = 7306;
};

struct Frame {
  uint8_t messageClass;
  uint8_t messageId;
  Bytes payload;
  bool operator==(const Frame&) const = default;
};

// Frames of every kind the framing treats apart, in a pseudo-random order: long and empty
// payloads, sync bytes and sync pairs inside payloads and headers, refused headers, damaged and
// cut-short frames, false sync pairs with long lengths, filler and line noise.
Bytes MixedStream() {
  Draws draws;
  Bytes stream;
  const auto append = [&](const Bytes& bytes) { stream.insert(stream.end(), bytes.begin(), bytes.end()); };
  for (int piece = 0; piece < 1500; ++piece) {
    Bytes payload(draws.Next() % 5 == 0 ? 0 : draws.Next() % 400);
    for (uint8_t& byte : payload) byte = static_cast<uint8_t>(draws.Next());
    if (!payload.empty() && draws.Next() % 3 == 0) payload[draws.Next() % payload.size()] = 0xB5;
    if (payload.size() > 1 && draws.Next() % 6 == 0) {
      const std::size_t at = draws.Next() % (payload.size() - 1);
      payload[at] = 0xB5;
      payload[at + 1] = 0x62;
    }
    const uint8_t messageClass = draws.Next() % 9 == 0 ? 0xB5 : static_cast<uint8_t>(draws.Next() % 8);
    Bytes frame = testing::UbxFrame(messageClass, static_cast<uint8_t>(draws.Next()), payload);
    switch (draws.Next() % 10) {
      case 0:
        frame[6 + draws.Next() % (frame.size() - 6)] ^= 0x10;
        break;
      case 1:
        frame.resize(frame.size() / 2);
        break;
      case 2:
        frame[2 + draws.Next() % 2] = 0xFF;
        break;
      default:
        break;
    }
    append(frame);
    switch (draws.Next() % 5) {
      case 0:
        append(Bytes(draws.Next() % 40, 0xFF));
        break;
      case 1:
        for (uint32_t i = draws.Next() % 30; i > 0; --i) {
          stream.push_back(i % 7 == 0 ? 0xB5 : static_cast<uint8_t>(draws.Next()));
        }
        break;
      case 3:
        // Noise that ends in sync byte 1, right before the next frame's own.
        if (draws.Next() % 3 == 0) append({static_cast<uint8_t>(draws.Next()), 0xB5});
        break;
      case 2:
        if (draws.Next() % 8 == 0) {
          append({0xB5, 0x62, static_cast<uint8_t>(draws.Next()), static_cast<uint8_t>(draws.Next()),
                  static_cast<uint8_t>(draws.Next()), static_cast<uint8_t>(draws.Next() % 0x80)});
        }
        break;
      default:
        break;
    }
  }
  return stream;
}

Frame TakeFrame(const UbxFrameState& state) {
  const auto begin = state.PayloadBuffer.begin();
  return {state.MessageClass, state.MessageId, Bytes(begin, begin + state.PayloadLength)};
}

// The stream packed into reports of reportLength bytes, every third one without receiver bytes.
Bytes PackIntoReports(const Bytes& stream, std::size_t reportLength) {
  const std::size_t carried = reportLength - kReportFirstReceiverByte;
  Bytes reports;
  std::size_t at = 0;
  for (std::size_t r = 0; at < stream.size(); ++r) {
    Bytes report(reportLength, 0x00);
    if (r % 3 != 2) {
      report[kReportDataPresentByte] = static_cast<uint8_t>(carried);
      for (std::size_t i = 0; i < carried; ++i) {
        report[kReportFirstReceiverByte + i] = at < stream.size() ? stream[at++] : 0xFF;
      }
    } else {
      // A report without receiver bytes: what it holds is not part of the stream.
      for (std::size_t i = kReportFirstReceiverByte; i < reportLength; ++i) report[i] = 0xB5;
    }
    reports.insert(reports.end(), report.begin(), report.end());
  }
  return reports;
}

std::vector<Frame> FramesByteByByte(const Bytes& stream) {
  const auto state = std::make_unique<UbxFrameState>();
  std::vector<Frame> frames;
  for (const uint8_t b : stream) {
    if (ParseUbxByte(*state, b)) {
      frames.push_back(TakeFrame(*state));
      FinishUbxMessage(*state);
    }
  }
  return frames;
}

TEST(UbxReportFraming, ReadsOfReportsFrameAsTheByteAtATimeParser) {
  const Bytes stream = MixedStream();
  for (const std::size_t reportLength : {std::size_t{65}, std::size_t{9}, std::size_t{4}}) {
    // The last report is filled up with 0xFF, and the parser is given the same bytes.
    const std::size_t carried = reportLength - kReportFirstReceiverByte;
    Bytes padded = stream;
    padded.resize((stream.size() + carried - 1) / carried * carried, 0xFF);
    const std::vector<Frame> expected = FramesByteByByte(padded);
    ASSERT_GT(expected.size(), 800u);
    const Bytes reports = PackIntoReports(stream, reportLength);
    for (const std::size_t reportsPerRead : {std::size_t{1}, std::size_t{17}, std::size_t{200}}) {
      SCOPED_TRACE("reports of " + std::to_string(reportLength) + ", " +
                   std::to_string(reportsPerRead) + " a read");
      const auto framed = std::make_unique<UbxFrameState>();
      std::vector<Frame> found;
      const std::size_t readLength = reportLength * reportsPerRead;
      for (std::size_t at = 0; at < reports.size(); at += readLength) {
        const std::size_t n = std::min(readLength, reports.size() - at);
        FrameUbxReports(*framed, std::span<const uint8_t>(reports).subspan(at, n), reportLength,
                        [&] {
                          EXPECT_EQ(framed->ParserState,
                                    static_cast<int16_t>(UbxParserState::kChecksumB));
                          found.push_back(TakeFrame(*framed));
                        });
      }
      EXPECT_EQ(found, expected);
    }
  }
}

TEST(UbxReportFraming, NoiseEndingInSyncOneKeepsTheFrameBehindIt) {
  const Bytes frame = testing::UbxFrame(0x01, 0x22, Bytes(20, 0x5A));
  // The frame's sync pair at every place of a 65-byte report and across the report boundary,
  // after one, two or three stray sync bytes 1.
  for (std::size_t strays = 1; strays <= 3; ++strays) {
    for (std::size_t lead = 0; lead < 70; ++lead) {
      Bytes stream(lead, 0x00);
      stream.insert(stream.end(), strays, 0xB5);
      stream.insert(stream.end(), frame.begin(), frame.end());
      const Bytes reports = PackIntoReports(stream, 65);
      const auto state = std::make_unique<UbxFrameState>();
      std::vector<Frame> found;
      FrameUbxReports(*state, reports, 65, [&] { found.push_back(TakeFrame(*state)); });
      ASSERT_EQ(found.size(), 1u) << strays << " strays after " << lead << " bytes";
      EXPECT_EQ(found[0], (Frame{0x01, 0x22, Bytes(20, 0x5A)}));
    }
  }
}

}  // namespace
}  // namespace qtx
