// Raw hidraw input reports laid out as the window reads them.
#include "input_report_layout.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <numeric>
#include <string>
#include <vector>

namespace qtx {
namespace {

using Bytes = std::vector<uint8_t>;
// This fill value differs from the 0 used as id byte and padding and from the chunk bytes, so a
// byte the code left alone can be told from one it wrote.
constexpr uint8_t kUntouched = 0xAA;

// Counts upward from first, so a shifted, dropped or repeated byte shows in a comparison.
// Counting(64, 1) gives 1 to 64 and holds no 0 that could pass for an id byte.
Bytes Counting(std::size_t size, uint8_t first) {
  Bytes bytes(size);
  std::iota(bytes.begin(), bytes.end(), first);
  return bytes;
}

TEST(InputReportLayoutTest, OneReport) {
  struct Case {
    std::string name;
    Bytes chunk;
    InputReportFormat format;
    std::size_t outSize;
    Bytes expected;  // the whole out buffer afterwards
  };
  // The format's first value is the full report length, id byte included: {4, false} takes 3 data
  // bytes behind a 0, while {4, true} takes 4 bytes whose first is already the id.
  const std::vector<Case> cases = {
      {"without ids a 0 id byte goes in front", {1, 2, 3}, {4, false}, 4, {0, 1, 2, 3}},
      {"with ids the chunk is the report", {7, 1, 2, 3}, {4, true}, 4, {7, 1, 2, 3}},
      {"short chunk padded with zeros", {1}, {4, false}, 5, {0, 1, 0, 0, kUntouched}},
      {"short numbered chunk padded with zeros", {7, 1}, {4, true}, 4, {7, 1, 0, 0}},
      {"long chunk cut to the report", {1, 2, 3, 4, 5}, {4, false}, 6,
       {0, 1, 2, 3, kUntouched, kUntouched}},
      {"out shorter than the report", {1, 2, 3}, {4, false}, 2, {0, 1}},
      {"report of the id byte alone", {1, 2}, {1, false}, 2, {0, kUntouched}},
      {"report length 0 writes nothing", {1, 2}, {0, false}, 2, {kUntouched, kUntouched}},
  };
  for (const Case& c : cases) {
    Bytes out(c.outSize, kUntouched);
    const std::size_t written = LayOutInputReport(c.chunk, c.format, out);
    EXPECT_EQ(out, c.expected) << c.name;
    // Padding counts as written: one data byte with length 4 in a 5-byte buffer gives 4. A buffer
    // shorter than the report limits the count instead, so length 4 in 2 bytes gives 2.
    EXPECT_EQ(written, std::min(c.format.reportLength, c.outSize)) << c.name;
  }
}

TEST(InputReportLayoutTest, SixtyFourDataBytesBecomeASixtyFiveByteReport) {
  const Bytes chunk = Counting(64, 1);
  std::array<uint8_t, 65> out{};
  out.fill(kUntouched);
  ASSERT_EQ(LayOutInputReport(chunk, {65, false}, out), 65u);
  // The data begins at 1, so a 0 here can only be the added id byte.
  EXPECT_EQ(out[0], 0);
  EXPECT_TRUE(std::equal(chunk.begin(), chunk.end(), out.begin() + 1));
}

// Each report takes its full 5 bytes even when its chunk is short, so report 3 starts at offset
// 10. The last 5 bytes of the 20 stay as filled.
TEST(InputReportWriterTest, ReportsGoBackToBack) {
  Bytes buffer(20, kUntouched);
  InputReportWriter writer(buffer, {5, false});
  writer.Append(Bytes{1, 2, 3, 4});
  writer.Append(Bytes{5, 6});  // short: padded
  writer.Append(Bytes{9, 10, 11, 12});
  EXPECT_EQ(writer.BytesWritten(), 15u);
  const Bytes expected = {
      0, 1, 2,  3,  4,           // report 1
      0, 5, 6,  0,  0,           // report 2, padded
      0, 9, 10, 11, 12,          // report 3
      kUntouched, kUntouched, kUntouched, kUntouched, kUntouched,
  };
  EXPECT_EQ(buffer, expected);
}

TEST(InputReportWriterTest, WindowBufferTakesTwoHundredReports) {
  Bytes buffer(13000, kUntouched);
  InputReportWriter writer(buffer, {65, false});
  int taken = 0;
  const Bytes chunk = Counting(64, 1);
  // 13000 / 65 is exactly 200. Offering up to 250 makes sure that WantsReport() ends the loop and
  // not the bound.
  for (int offered = 0; offered < 250 && writer.WantsReport(); ++offered) {
    writer.Append(chunk);
    ++taken;
  }
  EXPECT_EQ(taken, 200);
  EXPECT_EQ(writer.BytesWritten(), 13000u);
  // The last report starts at 199 * 65 = 12935 with its id byte, and its data ends with 64 in the
  // buffer's last byte, 12999.
  EXPECT_EQ(buffer[199 * 65], 0);
  EXPECT_EQ(buffer[199 * 65 + 64], 64);
}

// Two reports fill 130 of 150 bytes. The 20 bytes left can't hold 65, so the writer refuses the
// third report and leaves them untouched.
TEST(InputReportWriterTest, StopsBeforeAReportThatDoesNotFitWhole) {
  Bytes buffer(150, kUntouched);
  InputReportWriter writer(buffer, {65, false});
  writer.Append(Counting(64, 1));
  writer.Append(Counting(64, 1));
  EXPECT_FALSE(writer.WantsReport());
  writer.Append(Counting(64, 1));  // refused: the caller would lose it, so it must not read it
  EXPECT_EQ(writer.BytesWritten(), 130u);
  EXPECT_TRUE(std::all_of(buffer.begin() + 130, buffer.end(),
                          [](uint8_t b) { return b == kUntouched; }));
}

// Only the first report may be cut. With nothing written yet the writer still wants a report, and
// 10 bytes take the id byte and the data bytes 1 to 9.
TEST(InputReportWriterTest, BufferShorterThanOneReportTakesTheFirstCut) {
  Bytes buffer(10, kUntouched);
  InputReportWriter writer(buffer, {65, false});
  ASSERT_TRUE(writer.WantsReport());
  writer.Append(Counting(64, 1));
  EXPECT_EQ(writer.BytesWritten(), 10u);
  EXPECT_EQ(buffer, (Bytes{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
  EXPECT_FALSE(writer.WantsReport());
}

// Neither case can advance the write position, so WantsReport() must be false from the start, or a
// loop that appends while it is true would never end.
TEST(InputReportWriterTest, NothingFitsAnEmptyBufferOrAZeroLength) {
  Bytes empty;
  EXPECT_FALSE(InputReportWriter(empty, {65, false}).WantsReport());
  Bytes buffer(10, kUntouched);
  EXPECT_FALSE(InputReportWriter(buffer, {0, false}).WantsReport());
}

}  // namespace
}  // namespace qtx
