// The satellite chart's way into the history: its click and keys, and the bars' tooltips.
#include <QComboBox>
#include <QToolTip>

#include "frmMain.h"
#include "history_desk.h"
#include "satellite_chart_view.h"

namespace qtx {

QString frmMain::OpenedSerial() const {
  if (state.DeviceOpen != kSet || openedSerialEntry < 0 || openedSerialEntry >= SerNo->count()) {
    return {};
  }
  return SerNo->itemText(openedSerialEntry);
}

void frmMain::PicSat_Click() {
  // The open device's serial, else the one picked last; none before any was listed.
  QString serial = OpenedSerial();
  if (serial.isEmpty()) serial = SerNo->currentText();
  if (serial.isEmpty()) return;
  histories->Open(serial, this);
}

bool frmMain::ShowSatelliteBarTip(const QPoint& pos, const QPoint& globalPos) {
  // The bars are drawn inside the chart's border, in twips from its client area.
  const float x = static_cast<float>((pos.x() - SatelliteChartView::kBorderPixels) * twipsPerPixel);
  if (state.SatCount > 0 && OverAverageBar(Sat_average, x)) {
    // After a NAV-SAT the chart keeps the average in CnoSum.
    const std::string text = AverageBarText(state.SatCount, state.CnoSum);
    QToolTip::showText(globalPos, QString::fromStdString(text), PicSat);
    return true;
  }
  const auto bar = BarUnder(Sat, state.SatCount, x);
  if (!bar) return false;
  const BarSatellite& satellite = SatSignal[static_cast<std::size_t>(*bar)];
  QToolTip::showText(globalPos, QString::fromStdString(SatelliteBarText(satellite)), PicSat);
  return true;
}

}  // namespace qtx
