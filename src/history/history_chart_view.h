// The history's chart: satellites used and average C/N0 on the left axis, clock drift on the
// right, the fix type as a band along the bottom and shaded stretches where the antenna was
// shorted or there was no signal, over a UTC time axis. Reports the time under the pointer.
#pragma once

#include <QChartView>
#include <array>
#include <cstdint>

#include "history/history_plot.h"

class QAreaSeries;
class QCategoryAxis;
class QLineSeries;
class QValueAxis;

namespace qtx {

class HistoryChartView final : public QChartView {
  Q_OBJECT

 public:
  explicit HistoryChartView(QWidget* parent);

  // Draws plot: replaces every series' points and the time axis.
  void Show(const HistoryPlot& plot);
  // Light or dark face, to match the desktop.
  void UseDarkFace(bool dark);

  QLineSeries* SatellitesSeries() const { return satellites_; }
  QLineSeries* SatellitesWithSignalSeries() const { return signalSatellites_; }
  QLineSeries* CnoSeries() const { return cno_; }
  QLineSeries* DriftSeries() const { return drift_; }
  // The time at a point of the view, ms since 1970 in UTC; nothing outside the plot area.
  std::optional<int64_t> TimeAt(const QPoint& pos) const;

 signals:
  void hoveredAt(qint64 utc_ms);
  void hoverLeft();

 protected:
  void mouseMoveEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  struct Shading {
    QAreaSeries* area = nullptr;
    QLineSeries* upper = nullptr;
    QLineSeries* lower = nullptr;
  };
  Shading AddShading(const QString& name, double bottom, double top);
  void ColourSeries(bool dark);

  QLineSeries* satellites_ = nullptr;
  QLineSeries* signalSatellites_ = nullptr;
  QLineSeries* cno_ = nullptr;
  QLineSeries* drift_ = nullptr;
  QCategoryAxis* timeAxis_ = nullptr;
  QValueAxis* leftAxis_ = nullptr;
  QValueAxis* driftAxis_ = nullptr;
  QValueAxis* shadeAxis_ = nullptr;  // hidden 0..1 scale of the band and the shaded stretches
  Shading antenna_;
  Shading noSignal_;
  std::array<Shading, 4> fix_;  // one per FixClass
  int64_t toMs_ = 0;            // the time of x = 0; x counts seconds from it
  bool dark_ = false;
};

}  // namespace qtx
