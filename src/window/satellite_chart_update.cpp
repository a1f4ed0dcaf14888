// Redrawing the satellite chart from a NAV-SAT message.
#include "frmMain.h"
#include "satellite_chart_view.h"
#include "gnss/chart_layout.h"
#include "gnss/satellite_chart.h"

namespace qtx {

void frmMain::UpdateSatelliteChart() {
  // The window's size is fixed, so the chart's height holds for the whole message.
  const float chartHeight = PicSat->OuterHeightTwips();
  SatelliteChartWalk walk(UbxPayload(), chartHeight);
  if (!walk.HasHeader()) return;

  state.CnoSum = 0;
  while (walk.Next()) {
    if (const auto bar = walk.Bar()) {
      const auto index = static_cast<std::size_t>(*bar);
      Sat[index].height = walk.Chart().bars[index].height;
      Sat[index].top = walk.Chart().bars[index].top;
      state.CnoSum = walk.Tally().cnoSum;
      // Kept for the bar's tooltip: which satellite it is.
      const NavSatBlock& block = *walk.Block();
      SatSignal[index] = BarSatellite{block.gnssId, block.svId, block.cno};
    }
    // The chart repaints once, after the flattening below, not for every bar it places.
    ProcessPendingWindowEventsBetweenBlocks();
  }
  const SatelliteChart& chart = walk.Finish();

  for (std::size_t i = static_cast<std::size_t>(chart.satCount); i < Sat.size(); ++i) {
    FlattenBar(Sat[i], chartHeight);
  }
  RefreshChart();
  ProcessPendingWindowEvents();

  state.SatCount = chart.satCount;
  state.CnoSum = chart.cnoSum;
  Sat_average.height = chart.averageBar.height;
  Sat_average.top = chart.averageBar.top;
  if (chart.averageColour) {
    Sat_average.fill = *chart.averageColour;
    Sat_average.border = *chart.averageColour;
  }
  RefreshChart();
}

}  // namespace qtx
