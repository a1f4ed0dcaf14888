// Building the history chart's series and axes once, and refilling them for each refresh.
#include "history/history_chart_view.h"

#include <QAreaSeries>
#include <QCategoryAxis>
#include <QChart>
#include <QLegendMarker>
#include <QLineSeries>
#include <QMouseEvent>
#include <QValueAxis>
#include <algorithm>
#include <cmath>

#include "history/history_readout.h"
#include "history/history_texts.h"

namespace qtx {

namespace {

// Keeps one set of chart objects for the life of the view and swaps only their points. The
// constructor makes the axes, then the shadings, then the lines, and each Show() refills them from
// a HistoryPlot. Points lie at seconds relative to the plot's end, so TimeAt() adds toMs_ back to
// turn a pointer position into a time, which the mouse handlers emit. The shadings use a hidden
// axis from 0 to 1, which keeps their height independent of the lines' values.
constexpr double kBandTop = 0.04;  // the fix band's share of the plot's height
constexpr double kShadeTop = 1.0;

// Negative before the end of the plot: a time 60000 ms earlier lies at -60.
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
    // A stretch from 120 s to 60 s before the end, with bottom 0 and top 0.04, gives (-120, 0),
    // (-120, 0.04), (-60, 0.04), (-60, 0). The line then runs along the bottom to the next
    // stretch, so the stretches have to come in time order.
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
  // Without tracking, move events arrive only while a button is held, and hovering would report
  // nothing.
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
  // The axes have to be in the chart before a series can attach to them, and AddShading() below
  // already uses two of them.
  chart->addAxis(timeAxis_, Qt::AlignBottom);
  chart->addAxis(leftAxis_, Qt::AlignLeft);
  chart->addAxis(driftAxis_, Qt::AlignRight);
  chart->addAxis(shadeAxis_, Qt::AlignLeft);

  // Shadings first, so the lines are drawn over them.
  antenna_ = AddShading(QString::fromUtf8(texts::kSeriesAntenna), kBandTop, kShadeTop);
  noSignal_ = AddShading(QString::fromUtf8(texts::kSeriesNoSignal), kBandTop, kShadeTop);
  for (std::size_t i = 0; i < fix_.size(); ++i) {
    // The index is the FixClass value; Show() and the colours in ColourSeries() rely on the same
    // order.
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
  // Called directly because UseDarkFace(false) returns early while dark_ is still false.
  ColourSeries(false);
}

HistoryChartView::Shading HistoryChartView::AddShading(const QString& name, double bottom,
                                                       double /*top*/) {
  Shading s;
  // The area series does not own its edge lines, so the chart is made their parent; addSeries()
  // hands over the area itself.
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
  pen(signalSatellites_, dark ? QColor(120, 220, 230) : QColor(0, 150, 170));
  pen(cno_, dark ? QColor(110, 220, 120) : QColor(0, 140, 60));
  pen(drift_, dark ? QColor(230, 150, 255) : QColor(150, 40, 170));
  antenna_.area->setBrush(WithAlpha(QColor(220, 40, 40), dark ? 90 : 60));
  noSignal_.area->setBrush(WithAlpha(dark ? QColor(200, 200, 200) : QColor(110, 110, 110), 60));
  const std::array<QColor, 4> fixColours{QColor(220, 40, 40), QColor(240, 170, 0),
                                          QColor(40, 170, 60), QColor(60, 120, 230)};
  for (std::size_t i = 0; i < fix_.size(); ++i) fix_[i].area->setBrush(fixColours[i]);
}

void HistoryChartView::UseDarkFace(bool dark) {
  if (dark == dark_) return;
  dark_ = dark;
  // A theme resets every series' colours and the axes' fonts; ours go back on afterwards.
  chart()->setTheme(dark ? QChart::ChartThemeDark : QChart::ChartThemeLight);
  ColourSeries(dark);
  // ColourSeries() sets only the brushes of the areas, so the outlines have to be taken off again
  // here.
  for (QAreaSeries* area : {antenna_.area, noSignal_.area}) area->setPen(Qt::NoPen);
  for (const Shading& s : fix_) s.area->setPen(Qt::NoPen);
}

void HistoryChartView::Show(const HistoryPlot& plot) {
  toMs_ = plot.to_ms;
  // Negative, the left end of the time axis: -3600 for a plot of one hour.
  const double span = SecondsBefore(plot.from_ms, plot.to_ms);

  // The category axis keeps its labels unique; ticks lie on whole minutes or hours.
  for (const QString& label : timeAxis_->categoriesLabels()) timeAxis_->remove(label);
  timeAxis_->setStartValue(span);
  for (const TimeTick& tick : TimeTicks(plot.from_ms, plot.to_ms)) {
    // A category is added only when its value lies above the previous one, so the ticks must come
    // in rising time order.
    timeAxis_->append(tick.label, SecondsBefore(tick.t_ms, plot.to_ms));
  }
  timeAxis_->setRange(span, 0);

  satellites_->replace(Points(plot.satellites, plot.to_ms));
  signalSatellites_->replace(Points(plot.satellites_with_signal, plot.to_ms));
  cno_->replace(Points(plot.cno, plot.to_ms));
  drift_->replace(Points(plot.drift, plot.to_ms));

  double leftMax = 54;  // the main chart's full scale
  for (const PlotPoint& p : plot.satellites) leftMax = std::max(leftMax, p.value);
  // A multiple of 6 puts the seven ticks on whole numbers, as the %d labels need: 54 gives steps
  // of 9, and a maximum of 57 becomes 60 with steps of 10.
  leftAxis_->setRange(0, std::ceil(leftMax / 6) * 6);
  leftAxis_->setTickCount(7);

  double lo = 0, hi = 0;
  // An empty series has no minimum to dereference; lo and hi stay 0 and the margin makes the range
  // -5 to 5.
  if (!plot.drift.empty()) {
    const auto [minIt, maxIt] = std::minmax_element(
        plot.drift.begin(), plot.drift.end(),
        [](const PlotPoint& a, const PlotPoint& b) { return a.value < b.value; });
    lo = minIt->value;
    hi = maxIt->value;
  }
  // A flat drift still gets a scale around it.
  const double margin = std::max((hi - lo) * 0.1, 5.0);
  // Drift from 100 to 200 has a margin of 10 and gives 90 to 210; a flat drift of 3 gives -2 to 8.
  driftAxis_->setRange(std::floor(lo - margin), std::ceil(hi + margin));
  driftAxis_->setTickCount(7);
  driftAxis_->applyNiceNumbers();  // round values at the ticks

  const auto shade = [&](const Shading& s, QList<QPointF> rectangles, double bottom) {
    s.upper->replace(rectangles);
    // The lower edge spans the whole plot at the level the upper one returns to, so nothing is
    // filled between stretches.
    s.lower->replace(QList<QPointF>{QPointF(span, bottom), QPointF(0, bottom)});
  };
  shade(antenna_, Rectangles(plot.antenna_shorted, plot.to_ms, kBandTop, kShadeTop), kBandTop);
  shade(noSignal_, Rectangles(plot.no_signal, plot.to_ms, kBandTop, kShadeTop), kBandTop);
  for (std::size_t i = 0; i < fix_.size(); ++i) {
    // Each class has its own area and colour, so its stretches are picked out first; a class
    // without any gets an empty upper edge, which clears the previous plot's band.
    std::vector<FixStretch> ofClass;
    for (const FixStretch& f : plot.fix) {
      if (static_cast<std::size_t>(f.fix) == i) ofClass.push_back(f);
    }
    shade(fix_[i], Rectangles(ofClass, plot.to_ms, 0, kBandTop), 0);
  }
}

std::optional<int64_t> HistoryChartView::TimeAt(const QPoint& pos) const {
  // plotArea() is in the chart's coordinates, so the view position goes through the scene first.
  const QPointF inChart = chart()->mapFromScene(mapToScene(pos));
  if (!chart()->plotArea().contains(inChart)) return std::nullopt;
  // Only x is used, so any series on timeAxis_ would do. An x of -12.5 becomes 12500 ms before
  // toMs_.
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
  // No more move events come once the pointer is outside the view, so the last reported time would
  // otherwise stay in force.
  emit hoverLeft();
  QChartView::leaveEvent(event);
}

}  // namespace qtx
