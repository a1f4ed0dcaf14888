// The arithmetic of the satellite signal chart: bar heights, tops, the average and its colour.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "gnss/chart_layout.h"
#include "gnss/chart_shapes.h"
#include "gnss/nav_messages.h"

namespace qtx {

inline constexpr int kFullScaleCno = 54;  // dBHz of a bar as high as the chart

// cno x H / 54, in single precision as the bar control holds it.
float BarHeight(uint8_t cno, float chart_height);
// The bar stands on the chart's bottom edge: rounded(H - the height the bar reports).
float BarTop(float chart_height, float bar_height);

// A satellite gets a bar when it has a signal, stands above the horizon and is used.
bool QualifiesForBar(const NavSatBlock& block);

// The running count while a NAV-SAT message is walked block by block.
struct ChartTally {
  int16_t satCount = 0;  // bars drawn so far
  int16_t cnoSum = 0;    // their cno sum
};

// Counts a qualifying satellite while bars are left and returns the bar it gets.
std::optional<int> TakeSatellite(ChartTally& tally, const std::optional<NavSatBlock>& block);

// CnoSum / SatCount, halves to even; 0 when no bar was drawn.
int16_t AverageCno(int32_t cno_sum, int32_t sat_count);
// rounded(CnoSum x H / (SatCount x 54)); 0 when no bar was drawn.
float AverageBarHeight(int32_t cno_sum, int32_t sat_count, float chart_height);

// Red at 10 dBHz and below, through yellow, to green at 45 dBHz and above.
Rgb AverageColour(int16_t average_cno);

struct BarGeometry {
  float height = 0;
  float top = 0;
  bool operator==(const BarGeometry&) const = default;
};

// What one NAV-SAT message does to the chart.
struct SatelliteChart {
  std::array<BarGeometry, kBarCount> bars{};  // drawn bars first, the rest flat
  int16_t satCount = 0;  // becomes AppState::SatCount
  int16_t cnoSum = 0;    // becomes AppState::CnoSum: the average, 0 when no bar was drawn
  BarGeometry averageBar;
  std::optional<Rgb> averageColour;  // nothing: the average bar keeps its colours
};

// The chart update of one NAV-SAT payload, block by block, so that the window can handle its
// events between blocks as it places the bars; blocks beyond the payload are not read.
class SatelliteChartWalk {
 public:
  SatelliteChartWalk(std::span<const uint8_t> payload, float chart_height);

  // False for a payload too short for its header: the message leaves the chart as it is.
  bool HasHeader() const { return header_.has_value(); }
  // Takes the next announced block; false once the count is reached or the next block does not
  // lie wholly inside the payload.
  bool Next();
  // The bar the block just taken got; nothing when it did not qualify or no bar was left.
  std::optional<int> Bar() const { return bar_; }
  // The block just taken, as decoded; nothing before the first and after the last.
  const std::optional<NavSatBlock>& Block() const { return block_; }
  const ChartTally& Tally() const { return tally_; }
  // The bars so far: those placed, the rest flat.
  const SatelliteChart& Chart() const { return chart_; }
  // Completes the chart once Next returned false: the count, the average bar and its colour.
  const SatelliteChart& Finish();

 private:
  std::span<const uint8_t> payload_;
  float chartHeight_;
  std::optional<NavSatHeader> header_;
  std::size_t nextBlock_ = 0;
  ChartTally tally_;
  std::optional<int> bar_;
  std::optional<NavSatBlock> block_;
  SatelliteChart chart_;
};

// The whole chart update for a NAV-SAT payload: the walk without pauses.
SatelliteChart ComputeSatelliteChart(std::span<const uint8_t> payload, float chart_height);

}  // namespace qtx
