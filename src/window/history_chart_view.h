// The history's chart: satellites used and average C/N0 on the left axis, clock drift on the
// right, the fix type as a band along the bottom and shaded stretches where the antenna was
// shorted or there was no signal, over a UTC time axis. Reports the time under the pointer.
#pragma once

#include <QChartView>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "history/history_plot.h"

class QAreaSeries;
class QGraphicsLineItem;
class QCategoryAxis;
class QLineSeries;
class QScatterSeries;
class QValueAxis;

namespace qtx {

class HistoryChartView final : public QChartView {
  Q_OBJECT

 public:
  explicit HistoryChartView(QWidget* parent);

  // Draws plot: replaces every series' points and the time axis.
  void Show(const HistoryPlot& plot);
  // Marks the starts of events on the time axis, as points along the chart's top edge; those
  // outside the shown span are left out. Call after Show.
  void MarkEvents(const std::vector<int64_t>& startsMs);
  QScatterSeries* EventMarks() const { return marks_; }
  // Light or dark face, to match the desktop.
  void UseDarkFace(bool dark);

  QLineSeries* SatellitesSeries() const { return satellites_; }
  QLineSeries* SatellitesWithSignalSeries() const { return signalSatellites_; }
  QLineSeries* CnoSeries() const { return cno_; }
  QLineSeries* DriftSeries() const { return drift_; }
  // The time at a point of the view, ms since 1970 in UTC; nothing outside the plot area.
  std::optional<int64_t> TimeAt(const QPoint& pos) const;
  // The keyboard's cursor: Left and Right move it by a hundredth of the span, Page Up and Page
  // Down by a tenth, Home and End to the span's ends; the readout follows it as it follows the
  // pointer. Nothing before the first key.
  std::optional<int64_t> CursorTime() const { return cursorMs_; }
  // The least size that shows the legend in one row and the axis titles whole with the fonts the
  // chart uses now (they grow with the desktop's font).
  QSize NeededSize() const;
  // The longer of the two side axes' titles, which run along the plot's height.
  int SideTitlesLength() const;
  // Sets the minimum size to NeededSize(), at least the designed 480 x 260.
  void FitToFonts();

 signals:
  void hoveredAt(qint64 utc_ms);
  void hoverLeft();

 protected:
  void mouseMoveEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  struct Shading {
    QAreaSeries* area = nullptr;
    QLineSeries* upper = nullptr;
    QLineSeries* lower = nullptr;
  };
  // A line drawn as its first run in the legend's series and each later run in a series of its
  // own, so nothing is drawn across a gap.
  struct Line {
    QLineSeries* series = nullptr;
    QValueAxis* axis = nullptr;
    std::vector<QLineSeries*> laterRuns;
  };
  Shading AddShading(const QString& name, double bottom, double top);
  void MoveCursorTo(int64_t t_ms);
  void PlaceCursorLine();
  void ColourSeries(bool dark);
  void ShowLine(Line& line, const std::vector<PlotPoint>& points);

 public:
  // Every series a line is drawn with now: its first run, then one per later run.
  std::vector<QLineSeries*> RunsOf(const QLineSeries* line) const;

 private:

  QLineSeries* satellites_ = nullptr;
  QLineSeries* signalSatellites_ = nullptr;
  QLineSeries* cno_ = nullptr;
  QLineSeries* drift_ = nullptr;
  QScatterSeries* marks_ = nullptr;
  std::array<Line, 4> lines_;  // satellites, with a signal, C/N0, drift
  QCategoryAxis* timeAxis_ = nullptr;
  QValueAxis* leftAxis_ = nullptr;
  QValueAxis* driftAxis_ = nullptr;
  QValueAxis* shadeAxis_ = nullptr;  // hidden 0..1 scale of the band and the shaded stretches
  Shading antenna_;
  Shading noSignal_;
  std::array<Shading, 4> fix_;  // one per FixClass
  int64_t toMs_ = 0;            // the time of x = 0; x counts seconds from it
  int64_t fromMs_ = 0;
  std::optional<int64_t> cursorMs_;
  QGraphicsLineItem* cursorLine_ = nullptr;
  bool dark_ = false;
};

}  // namespace qtx
