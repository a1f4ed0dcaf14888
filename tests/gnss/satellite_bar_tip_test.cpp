// The satellite chart's bar tooltips: the satellite's name and signal, and which bar is pointed at.
#include <gtest/gtest.h>

#include "gnss/satellite_bar_tip.h"

namespace qtx {
namespace {

TEST(SatelliteBarText, NamesTheSystemTheNumberAndTheSignal) {
  const struct {
    BarSatellite satellite;
    const char* text;
  } cases[] = {
      {{0, 12, 38}, "GPS 12: 38 dB-Hz"},      {{1, 131, 30}, "SBAS 131: 30 dB-Hz"},
      {{2, 5, 44}, "Galileo 5: 44 dB-Hz"},    {{3, 21, 27}, "BeiDou 21: 27 dB-Hz"},
      {{6, 3, 41}, "GLONASS 3: 41 dB-Hz"},    {{5, 194, 35}, "QZSS 194: 35 dB-Hz"},
      {{4, 1, 20}, "IMES 1: 20 dB-Hz"},       {{7, 2, 33}, "NavIC 2: 33 dB-Hz"},
      {{9, 7, 0}, "System 9 satellite 7: 0 dB-Hz"},
      {{255, 255, 255}, "System 255 satellite 255: 255 dB-Hz"},
  };
  for (const auto& c : cases) EXPECT_EQ(SatelliteBarText(c.satellite), c.text);
}

TEST(BarUnder, FindsTheDrawnBarWhoseColumnHoldsThePoint) {
  std::array<RectShape, kBarCount> bars{};
  for (int i = 0; i < kBarCount; ++i) {
    bars[static_cast<std::size_t>(i)].left = static_cast<float>((i + 2) * 165);
    bars[static_cast<std::size_t>(i)].width = 150;
  }
  EXPECT_EQ(BarUnder(bars, 3, 330), 0);
  EXPECT_EQ(BarUnder(bars, 3, 479), 0);
  EXPECT_EQ(BarUnder(bars, 3, 480), std::nullopt);  // the gap between two bars
  EXPECT_EQ(BarUnder(bars, 3, 495), 1);
  EXPECT_EQ(BarUnder(bars, 3, 700), 2);
  EXPECT_EQ(BarUnder(bars, 3, 825), std::nullopt);  // bar 3 is not drawn
  EXPECT_EQ(BarUnder(bars, 3, 100), std::nullopt);  // the scale's margin
  EXPECT_EQ(BarUnder(bars, 0, 330), std::nullopt);
  EXPECT_EQ(BarUnder(bars, 99, 5445), 31);          // a count beyond the bars is held to them
  EXPECT_EQ(BarUnder(bars, -1, 330), std::nullopt);
}

}  // namespace
}  // namespace qtx
