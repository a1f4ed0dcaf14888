// The satellite chart's bars, average and colour from NAV-SAT payloads.
#include "gnss/satellite_chart.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace qtx {
namespace {

using Bytes = std::vector<uint8_t>;

// A cno of 54 fills this height, so a bar is cno x 1500 / 54 high: 27 gives 750.
constexpr float kH = 1500.0f;  // the chart's designed height
constexpr uint8_t kUsed = 0x1F;     // quality 7 with svUsed (bit 3)
constexpr uint8_t kNotUsed = 0x17;  // the same without svUsed

// One 12-byte satellite block. The elevation byte is read as signed, so 0xF6 means -10. Only the
// lowest of the four flag bytes varies, since quality and svUsed both lie there.
Bytes Block(uint8_t cno, uint8_t elev, uint8_t flags) {
  return {0x00, 0x05, cno, elev, 0x10, 0x01, 0x00, 0x00, flags, 0x00, 0x00, 0x00};
}

// The count is passed apart from the blocks, so a test can announce more satellites than the
// payload carries.
Bytes NavSat(uint8_t num_svs, const std::vector<Bytes>& blocks) {
  Bytes p = {0x10, 0x27, 0x00, 0x00, 0x01, num_svs, 0x00, 0x00};
  for (const Bytes& b : blocks) p.insert(p.end(), b.begin(), b.end());
  return p;
}

// A flat bar has no height, but its top rests at 95 % of the chart, 0.95 x 1500 = 1425, unlike an
// empty average bar, whose top goes down to the full 1500.
void ExpectFlatFrom(const SatelliteChart& chart, int first) {
  for (int i = first; i < kBarCount; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(chart.bars[static_cast<std::size_t>(i)].height, 0.0f);
    EXPECT_FLOAT_EQ(chart.bars[static_cast<std::size_t>(i)].top, 1425.0f);
  }
}

TEST(SatelliteChart, TwoUsedSatellitesAndOneWithoutSignal) {
  const auto chart = ComputeSatelliteChart(
      NavSat(3, {Block(40, 45, kUsed), Block(35, 10, kUsed), Block(0, 60, kUsed)}), kH);
  EXPECT_EQ(chart.satCount, 2);
  EXPECT_FLOAT_EQ(chart.bars[0].height, 1111.1111f);  // 40 x 1500 / 54
  EXPECT_EQ(chart.bars[0].top, 389.0f);               // 388.888... rounded
  EXPECT_FLOAT_EQ(chart.bars[1].height, 972.22223f);  // 35 x 1500 / 54
  EXPECT_EQ(chart.bars[1].top, 528.0f);               // 527.777... rounded
  ExpectFlatFrom(chart, 2);
  // Bars keep their fractional height and round only the top, while the average bar rounds its
  // height first and takes the top from that: 1500 - 1042 = 458. The height comes from the
  // unrounded mean; the rounded 38 would give 1056.
  EXPECT_EQ(chart.averageBar.height, 1042.0f);  // 75 x 1500 / 108 = 1041.67
  EXPECT_EQ(chart.averageBar.top, 458.0f);
  EXPECT_EQ(chart.cnoSum, 38);  // 37.5 rounds to even
  ASSERT_TRUE(chart.averageColour.has_value());
  // The colour follows the rounded average, as AverageColour(38) gives it; 37.5 on the same slope
  // would make red 107.
  EXPECT_EQ(*chart.averageColour, (Rgb{100, 255, 0}));
}

TEST(SatelliteChart, SatellitesWithoutABar) {
  struct Case {
    const char* name;
    Bytes block;
  };
  const Case cases[] = {
      {"OnTheHorizon", Block(45, 0x00, kUsed)},
      {"BelowTheHorizon", Block(45, 0xF6, kUsed)},
      {"ElevationMinus128", Block(45, 0x80, kUsed)},
      {"NotUsed", Block(45, 30, kNotUsed)},
      {"NoSignal", Block(0, 30, kUsed)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto chart = ComputeSatelliteChart(NavSat(1, {c.block}), kH);
    EXPECT_EQ(chart.satCount, 0);
    EXPECT_EQ(chart.cnoSum, 0);
    ExpectFlatFrom(chart, 0);
    EXPECT_EQ(chart.averageBar.height, 0.0f);
    EXPECT_EQ(chart.averageBar.top, kH);
    EXPECT_FALSE(chart.averageColour.has_value());
  }
}

TEST(SatelliteChart, NoSatellitesFlattensEverythingAndKeepsTheColour) {
  const auto chart = ComputeSatelliteChart(NavSat(0, {}), kH);
  EXPECT_EQ(chart.satCount, 0);
  EXPECT_EQ(chart.cnoSum, 0);
  ExpectFlatFrom(chart, 0);
  EXPECT_EQ(chart.averageBar.height, 0.0f);
  EXPECT_FALSE(chart.averageColour.has_value());
}

// One skipped, 32 counted and 8 surplus blocks make the 41 announced. With the surplus averaged
// in, the result would be 1040 / 40 = 26 rather than 20.
TEST(SatelliteChart, OnlyTheFirst32QualifyingSatellitesCount) {
  std::vector<Bytes> blocks;
  blocks.push_back(Block(50, 20, kNotUsed));  // skipped, takes no bar
  for (int n = 0; n < 32; ++n) blocks.push_back(Block(20, 20, kUsed));
  for (int n = 0; n < 8; ++n) blocks.push_back(Block(50, 20, kUsed));
  const auto chart = ComputeSatelliteChart(NavSat(41, blocks), kH);
  EXPECT_EQ(chart.satCount, 32);
  EXPECT_EQ(chart.cnoSum, 20);
  for (const BarGeometry& bar : chart.bars) EXPECT_FLOAT_EQ(bar.height, 555.55554f);
  EXPECT_EQ(chart.averageBar.height, 556.0f);
  EXPECT_EQ(*chart.averageColour, (Rgb{255, 143, 0}));
}

TEST(SatelliteChart, MoreSatellitesAnnouncedThanThePayloadHolds) {
  Bytes p = NavSat(255, {Block(40, 45, kUsed), Block(30, 45, kUsed)});
  p.resize(p.size() - 1);  // the second block is cut short and not read
  const auto chart = ComputeSatelliteChart(p, kH);
  EXPECT_EQ(chart.satCount, 1);
  EXPECT_EQ(chart.cnoSum, 40);

  // Five bytes end before the count at offset 5, so there is no count to read, whatever the bytes
  // hold.
  EXPECT_EQ(ComputeSatelliteChart(Bytes(5, 0xFF), kH).satCount, 0);
  EXPECT_EQ(ComputeSatelliteChart({}, kH).satCount, 0);
}

// cno is an unsigned byte and is not capped at 54: 255 enters the sum in full, 54 + 255 = 309. The
// colour does stop, at pure green.
TEST(SatelliteChart, StrongestSignalsAtFullScaleAndBeyond) {
  const auto chart = ComputeSatelliteChart(
      NavSat(2, {Block(54, 90, kUsed), Block(255, 90, kUsed)}), kH);
  EXPECT_EQ(chart.bars[0].height, kH);
  EXPECT_EQ(chart.bars[0].top, 0.0f);
  EXPECT_EQ(chart.cnoSum, 154);  // 309 / 2 = 154.5, halves to even
  EXPECT_EQ(*chart.averageColour, (Rgb{0, 255, 0}));
}

TEST(AverageColour, RedThroughYellowToGreen) {
  struct Case {
    const char* name;
    int16_t average;
    Rgb colour;
  };
  const Case cases[] = {
      {"Zero", 0, {255, 0, 0}},         {"Ten", 10, {255, 0, 0}},
      {"Twenty", 20, {255, 143, 0}},    {"TwentySeven", 27, {255, 243, 0}},
      {"TwentyEight", 28, {243, 255, 0}}, {"ThirtyFive", 35, {143, 255, 0}},
      {"ThirtyEight", 38, {100, 255, 0}}, {"FortyFive", 45, {0, 255, 0}},
      {"Sixty", 60, {0, 255, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(AverageColour(c.average), c.colour);
  }
}

// 1485 twips make every odd cno land on a half, so the ties show.
TEST(SatelliteChart, TopsAndAverageHeightRoundHalvesToEven) {
  struct Case {
    const char* name;
    uint8_t cno;
    float height;
    float top;
    float averageHeight;
  };
  const Case cases[] = {
      {"TopTieUp", 1, 27.5f, 1458.0f, 28.0f},      // 1457.5 -> 1458, 27.5 -> 28
      {"TopTieDown", 3, 82.5f, 1402.0f, 82.0f},    // 1402.5 -> 1402, 82.5 -> 82
      {"AverageTieUp", 41, 1127.5f, 358.0f, 1128.0f},
      {"AverageTieDown", 43, 1182.5f, 302.0f, 1182.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A single satellite gives the bar and the average bar the same unrounded height. For cno 1
    // the bar's top is still 1458 and the average bar's 1485 - 28 = 1457, because they round at
    // different steps.
    const auto chart = ComputeSatelliteChart(NavSat(1, {Block(c.cno, 30, kUsed)}), 1485.0f);
    EXPECT_EQ(chart.bars[0].height, c.height);
    EXPECT_EQ(chart.bars[0].top, c.top);
    EXPECT_EQ(chart.averageBar.height, c.averageHeight);
    EXPECT_EQ(chart.averageBar.top, 1485.0f - c.averageHeight);
  }
}

// Ties go to the even neighbour, 36.5 down and 37.5 up, and a count of zero gives 0.
TEST(AverageCno, HalvesToEven) {
  EXPECT_EQ(AverageCno(75, 2), 38);
  EXPECT_EQ(AverageCno(73, 2), 36);
  EXPECT_EQ(AverageCno(100, 3), 33);
  EXPECT_EQ(AverageCno(0, 0), 0);
}

}  // namespace
}  // namespace qtx
