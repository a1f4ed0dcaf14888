// Building the history chart's series and axes once, and refilling them for each refresh.
#include "history_chart_view.h"

#include <QAreaSeries>
#include <QGraphicsLineItem>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QCategoryAxis>
#include <QChart>
#include <QLegendMarker>
#include <QLineSeries>
#include <QMouseEvent>
#include <QScatterSeries>
#include <QValueAxis>
#include <algorithm>
#include <cmath>

#include "history_texts.h"
#include "history/history_readout.h"

namespace qtx {

namespace {

constexpr double kBandTop = 0.04;  // the fix band's share of the plot's height
constexpr int kTitleRoomPx = 8;  // between a side title and the plot's ends
constexpr double kShadeTop = 1.0;

double SecondsBefore(int64_t t_ms, int64_t to_ms) { return static_cast<double>(t_ms - to_ms) / 1000.0; }

QList<QPointF> Points(const std::vector<PlotPoint>& points, int64_t to_ms) {
  QList<QPointF> out;
  out.reserve(static_cast<qsizetype>(points.size()));
  for (const PlotPoint& p : points) out.append(QPointF(SecondsBefore(p.t_ms, to_ms), p.value));
  return out;
}

// Rectangles from bottom to top over each stretch, flat at bottom in between.
template <typename Stretch>
QList<QPointF> Rectangles(const std::vector<Stretch>& stretches, int64_t to_ms, double bottom,
                          double top) {
  QList<QPointF> out;
  out.reserve(static_cast<qsizetype>(stretches.size() * 4));
  for (const Stretch& s : stretches) {
    const double a = SecondsBefore(s.from_ms, to_ms);
    const double b = SecondsBefore(s.to_ms, to_ms);
    out << QPointF(a, bottom) << QPointF(a, top) << QPointF(b, top) << QPointF(b, bottom);
  }
  return out;
}

QColor WithAlpha(QColor colour, int alpha) {
  colour.setAlpha(alpha);
  return colour;
}

}  // namespace

// Made with its chart: the view owns it (a chart set later would leave the default one unowned).
HistoryChartView::HistoryChartView(QWidget* parent) : QChartView(new QChart(), parent) {
  QChart* chart = this->chart();
  setRenderHint(QPainter::Antialiasing);
  setMouseTracking(true);
  chart->legend()->setAlignment(Qt::AlignBottom);

  timeAxis_ = new QCategoryAxis(chart);
  timeAxis_->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
  timeAxis_->setTitleText(QString::fromUtf8(texts::kAxisTime));
  leftAxis_ = new QValueAxis(chart);
  leftAxis_->setTitleText(QString::fromUtf8(texts::kAxisLeft));
  leftAxis_->setLabelFormat(QStringLiteral("%d"));
  driftAxis_ = new QValueAxis(chart);
  driftAxis_->setTitleText(QString::fromUtf8(texts::kAxisDrift));
  driftAxis_->setLabelFormat(QStringLiteral("%.0f"));
  shadeAxis_ = new QValueAxis(chart);
  shadeAxis_->setRange(0, 1);
  shadeAxis_->setVisible(false);
  chart->addAxis(timeAxis_, Qt::AlignBottom);
  chart->addAxis(leftAxis_, Qt::AlignLeft);
  chart->addAxis(driftAxis_, Qt::AlignRight);
  chart->addAxis(shadeAxis_, Qt::AlignLeft);

  // Shadings first, so the lines are drawn over them.
  antenna_ = AddShading(QString::fromUtf8(texts::kSeriesAntenna), kBandTop, kShadeTop);
  noSignal_ = AddShading(QString::fromUtf8(texts::kSeriesNoSignal), kBandTop, kShadeTop);
  for (std::size_t i = 0; i < fix_.size(); ++i) {
    fix_[i] = AddShading(FixClassText(static_cast<FixClass>(i)), 0, kBandTop);
  }

  const auto line = [&](QLineSeries*& series, const char* name, QValueAxis* axis) {
    series = new QLineSeries(chart);
    series->setName(QString::fromUtf8(name));
    chart->addSeries(series);
    series->attachAxis(timeAxis_);
    series->attachAxis(axis);
  };
  line(satellites_, texts::kSeriesSatellites, leftAxis_);
  line(signalSatellites_, texts::kSeriesSatellitesWithSignal, leftAxis_);
  line(cno_, texts::kSeriesCno, leftAxis_);
  line(drift_, texts::kSeriesDrift, driftAxis_);
  marks_ = new QScatterSeries(chart);
  marks_->setName(QStringLiteral("Events"));
  marks_->setMarkerShape(QScatterSeries::MarkerShapeRectangle);
  marks_->setMarkerSize(8);
  chart->addSeries(marks_);
  marks_->attachAxis(timeAxis_);
  marks_->attachAxis(shadeAxis_);
  setFocusPolicy(Qt::StrongFocus);
  cursorLine_ = new QGraphicsLineItem(chart);
  cursorLine_->setZValue(100);
  cursorLine_->setVisible(false);
  lines_ = {Line{satellites_, leftAxis_, {}}, Line{signalSatellites_, leftAxis_, {}},
            Line{cno_, leftAxis_, {}}, Line{drift_, driftAxis_, {}}};
  ColourSeries(false);
  FitToFonts();
  // Qt Charts' own margins are known only once it has laid the chart out: a plot shorter than
  // the side titles would cut them off, so the view asks for the height that is missing.
  connect(chart, &QChart::plotAreaChanged, this, [this](const QRectF& plot) {
    const int missing = SideTitlesLength() + kTitleRoomPx - static_cast<int>(plot.height());
    if (missing > 0 && height() > 0) setMinimumHeight(height() + missing);
  });
}

HistoryChartView::Shading HistoryChartView::AddShading(const QString& name, double bottom,
                                                       double /*top*/) {
  Shading s;
  s.upper = new QLineSeries(chart());
  s.lower = new QLineSeries(chart());
  s.area = new QAreaSeries(s.upper, s.lower);
  s.area->setName(name);
  s.area->setPen(Qt::NoPen);
  chart()->addSeries(s.area);
  s.area->attachAxis(timeAxis_);
  s.area->attachAxis(shadeAxis_);
  s.lower->append(QPointF(0, bottom));
  return s;
}

void HistoryChartView::ColourSeries(bool dark) {
  const auto pen = [](QLineSeries* series, QColor colour) {
    QPen p(colour);
    p.setWidthF(1.5);
    series->setPen(p);
  };
  pen(satellites_, dark ? QColor(100, 170, 255) : QColor(20, 90, 200));
  pen(signalSatellites_, dark ? QColor(120, 230, 200) : QColor(0, 150, 170));
  pen(cno_, dark ? QColor(110, 220, 120) : QColor(0, 140, 60));
  pen(drift_, dark ? QColor(230, 150, 255) : QColor(150, 40, 170));
  for (const Line& line : lines_) {
    for (QLineSeries* run : line.laterRuns) {
      run->setPen(line.series->pen());
      // The legend names each line once, at its first run.
      for (QLegendMarker* marker : chart()->legend()->markers(run)) marker->setVisible(false);
    }
  }
  // Shaded lightly enough for the lines to show through, yet each told apart from the other.
  antenna_.area->setBrush(WithAlpha(QColor(220, 40, 40), dark ? 100 : 110));
  noSignal_.area->setBrush(WithAlpha(dark ? QColor(200, 200, 200) : QColor(110, 110, 110), dark ? 90 : 60));
  // Told apart from the lines' colours at a glance: no fix red, 2D amber, 3D graphite, time only
  // olive.
  const std::array<QColor, 4> fixColours{QColor(220, 40, 40), QColor(240, 170, 0),
                                          QColor(40, 40, 40), QColor(140, 140, 0)};
  for (std::size_t i = 0; i < fix_.size(); ++i) fix_[i].area->setBrush(fixColours[i]);
  marks_->setColor(dark ? QColor(255, 200, 60) : QColor(200, 90, 0));
  marks_->setBorderColor(marks_->color());
  // The event marks are named by the table of events below the chart, not by the legend.
  for (QLegendMarker* marker : chart()->legend()->markers(marks_)) marker->setVisible(false);
}

void HistoryChartView::MarkEvents(const std::vector<int64_t>& startsMs) {
  QList<QPointF> points;
  const double span = timeAxis_->min();
  for (const int64_t start : startsMs) {
    const double x = SecondsBefore(start, toMs_);
    if (x >= span && x <= 0) points.append(QPointF(x, 0.97));
  }
  marks_->replace(points);
}

void HistoryChartView::UseDarkFace(bool dark) {
  if (dark == dark_) return;
  dark_ = dark;
  // A theme resets every series' colours and the axes' fonts; ours go back on afterwards.
  chart()->setTheme(dark ? QChart::ChartThemeDark : QChart::ChartThemeLight);
  ColourSeries(dark);
  for (QAreaSeries* area : {antenna_.area, noSignal_.area}) area->setPen(Qt::NoPen);
  for (const Shading& s : fix_) s.area->setPen(Qt::NoPen);
  FitToFonts();  // a theme brings fonts of its own
}

void HistoryChartView::Show(const HistoryPlot& plot) {
  toMs_ = plot.to_ms;
  fromMs_ = plot.from_ms;
  const double span = SecondsBefore(plot.from_ms, plot.to_ms);

  // The category axis keeps its labels unique; ticks lie on whole minutes or hours.
  for (const QString& label : timeAxis_->categoriesLabels()) timeAxis_->remove(label);
  timeAxis_->setStartValue(span);
  for (const TimeTick& tick : TimeTicks(plot.from_ms, plot.to_ms)) {
    timeAxis_->append(tick.label, SecondsBefore(tick.t_ms, plot.to_ms));
  }
  timeAxis_->setRange(span, 0);

  ShowLine(lines_[0], plot.satellites);
  ShowLine(lines_[1], plot.satellites_with_signal);
  ShowLine(lines_[2], plot.cno);
  ShowLine(lines_[3], plot.drift);

  double leftMax = 54;  // the main chart's full scale
  for (const PlotPoint& p : plot.satellites) leftMax = std::max(leftMax, p.value);
  leftAxis_->setRange(0, std::ceil(leftMax / 6) * 6);
  leftAxis_->setTickCount(7);

  double lo = 0, hi = 0;
  if (!plot.drift.empty()) {
    const auto [minIt, maxIt] = std::minmax_element(
        plot.drift.begin(), plot.drift.end(),
        [](const PlotPoint& a, const PlotPoint& b) { return a.value < b.value; });
    lo = minIt->value;
    hi = maxIt->value;
  }
  // A flat drift still gets a scale around it.
  const double margin = std::max((hi - lo) * 0.1, 5.0);
  driftAxis_->setRange(std::floor(lo - margin), std::ceil(hi + margin));
  driftAxis_->setTickCount(7);
  driftAxis_->applyNiceNumbers();  // round values at the ticks

  const auto shade = [&](const Shading& s, QList<QPointF> rectangles, double bottom) {
    s.upper->replace(rectangles);
    s.lower->replace(QList<QPointF>{QPointF(span, bottom), QPointF(0, bottom)});
  };
  shade(antenna_, Rectangles(plot.antenna_shorted, plot.to_ms, kBandTop, kShadeTop), kBandTop);
  shade(noSignal_, Rectangles(plot.no_signal, plot.to_ms, kBandTop, kShadeTop), kBandTop);
  for (std::size_t i = 0; i < fix_.size(); ++i) {
    std::vector<FixStretch> ofClass;
    for (const FixStretch& f : plot.fix) {
      if (static_cast<std::size_t>(f.fix) == i) ofClass.push_back(f);
    }
    shade(fix_[i], Rectangles(ofClass, plot.to_ms, 0, kBandTop), 0);
  }
  PlaceCursorLine();
}

int HistoryChartView::SideTitlesLength() const {
  return std::max(QFontMetrics(leftAxis_->titleFont()).horizontalAdvance(leftAxis_->titleText()),
                  QFontMetrics(driftAxis_->titleFont()).horizontalAdvance(driftAxis_->titleText()));
}

QSize HistoryChartView::NeededSize() const {
  const QFontMetrics legend(chart()->legend()->font());
  int legendWidth = 0;
  std::vector<QString> names{antenna_.area->name(), noSignal_.area->name()};
  for (const Shading& s : fix_) names.push_back(s.area->name());
  for (const Line& line : lines_) names.push_back(line.series->name());
  // Each entry: the marker's box, its label and the spacing around them.
  for (const QString& name : names) {
    legendWidth += legend.horizontalAdvance(name) + 2 * legend.height();
  }
  const int titles = SideTitlesLength();
  const QFontMetrics labels(timeAxis_->labelsFont());
  // The plot must be as tall as the side titles; below it the time labels, its title, the legend.
  const int height = titles + 3 * labels.height() + 3 * legend.height() + 60;
  return {legendWidth + 60, height};
}

void HistoryChartView::FitToFonts() {
  const QSize needed = NeededSize();
  setMinimumSize(std::max(needed.width(), 480), std::max(needed.height(), 260));
}

void HistoryChartView::keyPressEvent(QKeyEvent* event) {
  const int64_t span = std::max<int64_t>(toMs_ - fromMs_, 100);
  const int64_t at = cursorMs_.value_or(toMs_);
  switch (event->key()) {
    case Qt::Key_Left: MoveCursorTo(cursorMs_ ? at - span / 100 : at); break;
    case Qt::Key_Right: MoveCursorTo(at + span / 100); break;
    case Qt::Key_PageUp: MoveCursorTo(at - span / 10); break;
    case Qt::Key_PageDown: MoveCursorTo(at + span / 10); break;
    case Qt::Key_Home: MoveCursorTo(fromMs_); break;
    case Qt::Key_End: MoveCursorTo(toMs_); break;
    default: QChartView::keyPressEvent(event); return;
  }
  event->accept();
}

void HistoryChartView::MoveCursorTo(int64_t t_ms) {
  cursorMs_ = std::clamp(t_ms, fromMs_, toMs_);
  PlaceCursorLine();
  emit hoveredAt(*cursorMs_);
}

void HistoryChartView::PlaceCursorLine() {
  if (!cursorMs_) return;
  // The span moves on with new epochs: a cursor that fell off its start stays at the start.
  cursorMs_ = std::clamp(*cursorMs_, fromMs_, toMs_);
  const QRectF area = chart()->plotArea();
  const double x = chart()->mapToPosition(QPointF(SecondsBefore(*cursorMs_, toMs_), 0), satellites_).x();
  QPen pen(palette().color(QPalette::WindowText));
  pen.setWidthF(1.0);
  pen.setStyle(Qt::DashLine);
  cursorLine_->setPen(pen);
  cursorLine_->setLine(x, area.top(), x, area.bottom());
  cursorLine_->setVisible(true);
}

void HistoryChartView::resizeEvent(QResizeEvent* event) {
  QChartView::resizeEvent(event);
  PlaceCursorLine();
}

void HistoryChartView::ShowLine(Line& line, const std::vector<PlotPoint>& points) {
  const std::vector<std::vector<PlotPoint>> runs = LineRuns(points);
  line.series->replace(runs.empty() ? QList<QPointF>{} : Points(runs.front(), toMs_));
  for (std::size_t i = 1; i < runs.size(); ++i) {
    if (line.laterRuns.size() < i) {
      auto* run = new QLineSeries(chart());
      chart()->addSeries(run);
      run->attachAxis(timeAxis_);
      run->attachAxis(line.axis);
      line.laterRuns.push_back(run);
      ColourSeries(dark_);
    }
    line.laterRuns[i - 1]->replace(Points(runs[i], toMs_));
  }
  // Runs a longer plot needed before stay, empty, for the next one.
  for (std::size_t i = runs.empty() ? 0 : runs.size() - 1; i < line.laterRuns.size(); ++i) {
    line.laterRuns[i]->clear();
  }
}

std::vector<QLineSeries*> HistoryChartView::RunsOf(const QLineSeries* series) const {
  for (const Line& line : lines_) {
    if (line.series != series) continue;
    std::vector<QLineSeries*> runs{line.series};
    for (QLineSeries* run : line.laterRuns) {
      if (run->count() > 0) runs.push_back(run);
    }
    return runs;
  }
  return {};
}

std::optional<int64_t> HistoryChartView::TimeAt(const QPoint& pos) const {
  const QPointF inChart = chart()->mapFromScene(mapToScene(pos));
  if (!chart()->plotArea().contains(inChart)) return std::nullopt;
  const QPointF value = chart()->mapToValue(inChart, satellites_);
  return toMs_ + std::llround(value.x() * 1000.0);
}

void HistoryChartView::mouseMoveEvent(QMouseEvent* event) {
  if (const auto t = TimeAt(event->position().toPoint())) {
    emit hoveredAt(*t);
  } else {
    emit hoverLeft();
  }
  QChartView::mouseMoveEvent(event);
}

void HistoryChartView::leaveEvent(QEvent* event) {
  emit hoverLeft();
  QChartView::leaveEvent(event);
}

}  // namespace qtx
