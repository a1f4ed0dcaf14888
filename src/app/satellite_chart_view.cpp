// Draws the chart: grid lines, then the average bar, then the satellite bars, inside a sunken
// border; the scale captions are child labels on top.
#include "app/satellite_chart_view.h"

#include <QLabel>
#include <QPainter>
#include <QStyleOptionFrame>

namespace qtx {

namespace {
QColor ToColor(Rgb rgb) { return QColor(rgb.r, rgb.g, rgb.b); }
}  // namespace

SatelliteChartView::SatelliteChartView(const std::array<RectShape, kBarCount>& bars,
                                       const std::array<LineShape, kGridLevels>& lines,
                                       const RectShape& average, double twipsPerPixel,
                                       QWidget* parent)
    : QWidget(parent), bars(bars), lines(lines), average(average), twipsPerPixel(twipsPerPixel) {
  setAutoFillBackground(true);
  // The bars and scale captions are dark grey by design, so the face stays light on a dark
  // desktop too; a role set on the widget itself survives the desktop's theme changes.
  QPalette face = palette();
  face.setColor(QPalette::Window, QColor(240, 240, 240));
  setPalette(face);
  setContentsMargins(kBorderPixels, kBorderPixels, kBorderPixels, kBorderPixels);
}

QLabel* SatelliteChartView::CreateScaleCaption(const QString& text) {
  auto* caption = new QLabel(text, this);
  caption->setTextFormat(Qt::PlainText);
  caption->setAlignment(Qt::AlignRight | Qt::AlignTop);
  caption->setAttribute(Qt::WA_TransparentForMouseEvents);
  QFont font(QStringLiteral("Small Fonts"));
  font.setPointSizeF(6.75);
  font.setStyleHint(QFont::SansSerif);
  caption->setFont(font);
  QPalette palette = caption->palette();
  palette.setColor(QPalette::WindowText, QColor(64, 64, 64));
  caption->setPalette(palette);
  caption->hide();
  return caption;
}

float SatelliteChartView::OuterHeightTwips() const {
  return static_cast<float>(height() * twipsPerPixel);
}

float SatelliteChartView::InnerHeightTwips() const {
  return static_cast<float>((height() - 2 * kBorderPixels) * twipsPerPixel);
}

float SatelliteChartView::WidthTwips() const { return static_cast<float>(width() * twipsPerPixel); }

void SatelliteChartView::paintEvent(QPaintEvent* /*event*/) {
  QPainter painter(this);
  const double t = twipsPerPixel;
  painter.translate(kBorderPixels, kBorderPixels);
  painter.setClipRect(0, 0, width() - 2 * kBorderPixels, height() - 2 * kBorderPixels);

  for (const LineShape& line : lines) {
    if (!line.visible) continue;
    painter.setPen(QPen(ToColor(line.color), 1));
    painter.drawLine(QPointF(line.x1 / t, line.y1 / t), QPointF(line.x2 / t, line.y2 / t));
  }
  auto drawRect = [&](const RectShape& shape) {
    if (!shape.visible) return;
    const QRectF rect(shape.left / t, shape.top / t, shape.width / t, shape.height / t);
    painter.fillRect(rect, ToColor(shape.fill));
    if (shape.height > 0) {
      painter.setPen(QPen(ToColor(shape.border), 1));
      painter.drawRect(rect.adjusted(0.5, 0.5, -0.5, -0.5));
    } else {
      // A flat shape still shows as a one-pixel line in its border colour.
      painter.setPen(QPen(ToColor(shape.border), 1));
      painter.drawLine(QPointF(rect.left(), rect.top()), QPointF(rect.right(), rect.top()));
    }
  };
  drawRect(average);
  for (const RectShape& bar : bars) drawRect(bar);

  painter.setClipping(false);
  painter.resetTransform();
  QStyleOptionFrame frame;
  frame.initFrom(this);
  frame.lineWidth = kBorderPixels;
  frame.midLineWidth = 0;
  frame.state |= QStyle::State_Sunken;
  style()->drawPrimitive(QStyle::PE_Frame, &frame, &painter, this);
  // Reached with Tab (Enter opens the history): a frame inside the border shows it.
  if (hasFocus()) {
    painter.setPen(QPen(palette().color(QPalette::Highlight), 1));
    painter.drawRect(rect().adjusted(kBorderPixels, kBorderPixels, -kBorderPixels - 1,
                                     -kBorderPixels - 1));
  }
}

void SatelliteChartView::focusInEvent(QFocusEvent* event) {
  QWidget::focusInEvent(event);
  update();
}

void SatelliteChartView::focusOutEvent(QFocusEvent* event) {
  QWidget::focusOutEvent(event);
  update();
}

}  // namespace qtx
