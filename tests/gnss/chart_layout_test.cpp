// The chart's geometry at the screen scales users have.
#include <gtest/gtest.h>

#include "base/round_half_even.h"
#include "gnss/chart_layout.h"

namespace qtx {
namespace {

// A chart box of fixed size in twips, so the cases differ by screen scale alone.
ChartFrame FrameAt(double twipsPerPixel) {
  ChartFrame frame;
  frame.twipsPerPixel = twipsPerPixel;
  frame.width = 5580;
  frame.outerHeight = 1500;
  // The inner height is the outer one less four pixels: 1440 at 15 twips per pixel, 1470 at 7.5.
  frame.innerHeight = static_cast<float>(1500 - 4 * twipsPerPixel);
  frame.captionWidth = 150;
  frame.captionHeight = 150;
  return frame;
}

// Left, top, width and height come first. The layout is expected to replace the left edge and
// height and to keep the rest, so 945 and 1065 must not reappear.
const RectShape kDesignedAverage{945, 210, 225, 1065, Rgb{255, 0, 0}, Rgb{0, 128, 0}, true};

struct PitchCase {
  const char* legend;
  double twipsPerPixel;
  float pitch;
  // One pixel less than the pitch, which leaves a gap between neighbours: 165 - 15 = 150, or 165 -
  // 7.5 = 157.5.
  float barWidth;
};

class ChartPitch : public ::testing::TestWithParam<PitchCase> {};

// The pitch is a whole number of pixels. At 15 twips the width is 372 pixels; 32 bars and the two
// free slots make 34, and 372 / 34 = 10.94 rounds to 11 pixels, or 165 twips.
TEST_P(ChartPitch, SplitsTheWidthIntoWholePixelSlots) {
  const PitchCase& c = GetParam();
  const ChartLayout layout = LayOutChart(FrameAt(c.twipsPerPixel), kDesignedAverage);
  EXPECT_EQ(layout.pitch, c.pitch);
  EXPECT_EQ(layout.barWidth, c.barWidth);
  for (int i = 0; i < kBarCount; ++i) {
    // The first two slots stay free of bars, so bar 0 starts at 2 * 165 = 330 when the pitch is
    // 165.
    EXPECT_EQ(layout.bars[i].left, (i + 2) * c.pitch) << "bar " << i;
    EXPECT_EQ(layout.bars[i].width, c.barWidth) << "bar " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Scales, ChartPitch,
                         ::testing::Values(PitchCase{"96 dpi", 15, 165, 150},
                                           PitchCase{"120 dpi", 12, 168, 156},
                                           PitchCase{"192 dpi", 7.5, 165, 157.5f}),
                         [](const auto& info) {
                           // Test names may not contain spaces, so 96 dpi becomes 96_dpi.
                           std::string name = info.param.legend;
                           for (char& ch : name) {
                             if (ch == ' ') ch = '_';
                           }
                           return name;
                         });

TEST(ChartLayout, LastBarStartsAt5445AndReachesPastTheBox) {
  const ChartLayout layout = LayOutChart(FrameAt(15), kDesignedAverage);
  EXPECT_EQ(layout.bars[0].left, 330);
  EXPECT_EQ(layout.bars[31].left, 5445);
  // Rounding the pitch up has a price: 33 * 165 + 150 = 5595, which is 15 twips beyond the 5580 of
  // the box.
  EXPECT_EQ(layout.bars[31].left + layout.bars[31].width, 5595);
}

TEST(ChartLayout, BarsStartFlatNearTheBottomInDarkGrey) {
  const ChartLayout layout = LayOutChart(FrameAt(15), kDesignedAverage);
  for (const RectShape& bar : layout.bars) {
    EXPECT_TRUE(bar.visible);
    EXPECT_EQ(bar.height, 0);
    // One 15-twip pixel above the inner height of 1440.
    EXPECT_FLOAT_EQ(bar.top, 1425);
    EXPECT_EQ(bar.fill, (Rgb{64, 64, 64}));
    EXPECT_EQ(bar.border, (Rgb{64, 64, 64}));
  }
}

TEST(ChartLayout, GridLinesAreHorizontalWithCaptionsCentredOnThem) {
  const ChartFrame frame = FrameAt(15);
  const ChartLayout layout = LayOutChart(frame, kDesignedAverage);
  for (int i = 0; i < kGridLevels; ++i) {
    const LineShape& line = layout.lines[i];
    // Five levels of 10 on a scale ending at 54. The first line lies at 1440 - 1440 / 5.4 =
    // 1173.33 and the fifth at 106.67; y grows downwards.
    const float expectedY = 1440.0f - 1440.0f * static_cast<float>(i + 1) / 5.4f;
    EXPECT_NEAR(line.y1, expectedY, 0.01) << "level " << i;
    EXPECT_EQ(line.y1, line.y2) << "level " << i;
    EXPECT_FLOAT_EQ(line.x1, 210);
    EXPECT_FLOAT_EQ(line.x2, 5580);
    EXPECT_EQ(line.color, (Rgb{176, 176, 176}));
    EXPECT_TRUE(line.visible);
    // 75 is half the caption height of 150, so the middle of the caption sits on its line.
    EXPECT_FLOAT_EQ(layout.captions[i].top + 75, line.y1) << "level " << i;
    EXPECT_EQ(layout.captions[i].value, 10 * (i + 1));
  }
  // Captions read 10 to 50 from bottom to top.
  EXPECT_GT(layout.lines[0].y1, layout.lines[4].y1);
  EXPECT_EQ(layout.captions[0].left, 0);
  EXPECT_EQ(layout.captions[1].left, 15);
}

TEST(ChartLayout, AverageBarKeepsItsDesignedTopAndColours) {
  const ChartLayout layout = LayOutChart(FrameAt(15), kDesignedAverage);
  EXPECT_EQ(layout.average.left, 15);
  EXPECT_EQ(layout.average.width, 225);
  EXPECT_EQ(layout.average.height, 0);
  EXPECT_EQ(layout.average.top, 210);
  EXPECT_EQ(layout.average.fill, (Rgb{255, 0, 0}));
  EXPECT_EQ(layout.average.border, (Rgb{0, 128, 0}));
}

// Exact halves go to the even neighbour, so 10.5 goes down and 11.5 goes up; other values round to
// the nearest.
TEST(ChartLayout, RoundsHalvesToEven) {
  EXPECT_EQ(RoundHalfEven(10.5), 10);
  EXPECT_EQ(RoundHalfEven(11.5), 12);
  EXPECT_EQ(RoundHalfEven(-2.5), -2);
  EXPECT_EQ(RoundHalfEven(13.68), 14);
}

}  // namespace
}  // namespace qtx
