// Redrawing the satellite chart from a NAV-SAT message.
#include "gnss/chart_layout.h"
#include "app/frmMain.h"
#include "app/satellite_chart_view.h"
#include "gnss/nav_messages.h"
#include "gnss/satellite_chart.h"

namespace qtx {

void frmMain::UpdateSatelliteChart() {
  const std::span<const uint8_t> payload = UbxPayload();
  const auto header = DecodeNavSatHeader(payload);
  if (!header) return;
  // The chart's height is read from the control each time, as the bars are placed against it.
  const auto chartHeight = [this] { return PicSat->OuterHeightTwips(); };

  ChartTally tally;
  state.CnoSum = 0;
  for (std::size_t n = 0; n < header->numSvs; ++n) {
    const auto block = DecodeNavSatBlock(payload, n);
    // A count that claims more blocks than the message carries stops at its last whole block.
    if (!block) break;
    if (const auto bar = TakeSatellite(tally, block)) {
      RectShape& shape = Sat[static_cast<std::size_t>(*bar)];
      shape.height = BarHeight(block->cno, chartHeight());
      shape.top = BarTop(chartHeight(), shape.height);
      state.CnoSum = tally.cnoSum;
    }
    // The chart repaints once, after the flattening below, not for every bar it places.
    ProcessPendingWindowEvents();
  }

  for (std::size_t i = static_cast<std::size_t>(tally.satCount); i < Sat.size(); ++i) {
    FlattenBar(Sat[i], chartHeight());
  }
  RefreshChart();
  ProcessPendingWindowEvents();

  state.SatCount = tally.satCount;
  if (state.SatCount > 0) {
    Sat_average.height = AverageBarHeight(tally.cnoSum, state.SatCount, chartHeight());
    state.CnoSum = AverageCno(tally.cnoSum, state.SatCount);
    const Rgb colour = AverageColour(state.CnoSum);
    Sat_average.fill = colour;
    Sat_average.border = colour;
  } else {
    Sat_average.height = 0;
  }
  Sat_average.top = chartHeight() - Sat_average.height;
  RefreshChart();
}

}  // namespace qtx
