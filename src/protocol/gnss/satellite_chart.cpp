// The arithmetic of the satellite signal chart: bar heights, tops, the average and its colour.
#include "gnss/satellite_chart.h"

#include <algorithm>

#include "base/round_half_even.h"

namespace qtx {

namespace {

// Integer n / d to the nearest whole number, halves to even; d > 0.
int32_t DivideHalfEven(int32_t n, int32_t d) {
  int32_t q = n / d;
  int32_t r = n % d;
  if (r < 0) {  // floor division, so the remainder is in 0 .. d - 1
    q -= 1;
    r += d;
  }
  if (2 * r > d || (2 * r == d && (q % 2) != 0)) ++q;
  return q;
}

uint8_t ClampToByte(int32_t value) { return static_cast<uint8_t>(std::clamp(value, 0, 255)); }

}  // namespace

float BarHeight(uint8_t cno, float chart_height) {
  return static_cast<float>(cno) * chart_height / static_cast<float>(kFullScaleCno);
}

float BarTop(float chart_height, float bar_height) {
  return static_cast<float>(RoundHalfEven(static_cast<double>(chart_height - bar_height)));
}

bool QualifiesForBar(const NavSatBlock& block) {
  return block.cno > 0 && block.elev > 0 && block.svUsed();
}

std::optional<int> TakeSatellite(ChartTally& tally, const std::optional<NavSatBlock>& block) {
  if (!block || !QualifiesForBar(*block) || tally.satCount >= kBarCount) return std::nullopt;
  const int bar = tally.satCount;
  ++tally.satCount;
  tally.cnoSum = static_cast<int16_t>(tally.cnoSum + block->cno);  // at most 32 x 255
  return bar;
}

int16_t AverageCno(int32_t cno_sum, int32_t sat_count) {
  if (sat_count <= 0) return 0;
  return static_cast<int16_t>(DivideHalfEven(cno_sum, sat_count));
}

float AverageBarHeight(int32_t cno_sum, int32_t sat_count, float chart_height) {
  if (sat_count <= 0) return 0;
  return static_cast<float>(RoundHalfEven(static_cast<double>(cno_sum) * chart_height /
                                          (static_cast<double>(sat_count) * kFullScaleCno)));
}

Rgb AverageColour(int16_t average_cno) {
  // (average - 10) / 35 x 500, exactly; r comes from g before g is limited.
  const int32_t g = DivideHalfEven((average_cno - 10) * 500, 35);
  const int32_t r = 500 - g;
  return Rgb{ClampToByte(r), ClampToByte(g), 0};
}

SatelliteChartWalk::SatelliteChartWalk(std::span<const uint8_t> payload, float chart_height)
    : payload_(payload), chartHeight_(chart_height), header_(DecodeNavSatHeader(payload)) {
  chart_.bars.fill(BarGeometry{0, FlatBarTop(chart_height)});
}

bool SatelliteChartWalk::Next() {
  bar_.reset();
  block_.reset();
  if (!header_ || nextBlock_ >= header_->numSvs) return false;
  // A count that claims more blocks than the message carries stops at its last whole block.
  block_ = DecodeNavSatBlock(payload_, nextBlock_);
  if (!block_) return false;
  ++nextBlock_;
  bar_ = TakeSatellite(tally_, block_);
  if (bar_) {
    const float height = BarHeight(block_->cno, chartHeight_);
    chart_.bars[static_cast<std::size_t>(*bar_)] = {height, BarTop(chartHeight_, height)};
  }
  return true;
}

const SatelliteChart& SatelliteChartWalk::Finish() {
  chart_.satCount = tally_.satCount;
  chart_.averageBar.height = 0;
  chart_.cnoSum = 0;
  chart_.averageColour.reset();
  if (tally_.satCount > 0) {
    chart_.averageBar.height = AverageBarHeight(tally_.cnoSum, tally_.satCount, chartHeight_);
    chart_.cnoSum = AverageCno(tally_.cnoSum, tally_.satCount);
    chart_.averageColour = AverageColour(chart_.cnoSum);
  }
  chart_.averageBar.top = chartHeight_ - chart_.averageBar.height;
  return chart_;
}

SatelliteChart ComputeSatelliteChart(std::span<const uint8_t> payload, float chart_height) {
  SatelliteChartWalk walk(payload, chart_height);
  while (walk.Next()) {
  }
  return walk.Finish();
}

}  // namespace qtx
