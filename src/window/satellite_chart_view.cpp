// Draws the chart: grid lines, then the average bar, then the satellite bars, inside a sunken
// border; the scale captions are child labels on top. The face, grid and border are kept in a
// picture between paints.
#include "satellite_chart_view.h"

#include <QApplication>
#include <QEvent>

#include <QLabel>
#include <QPainter>
#include <QStyleOptionFrame>

#include "scale_caption.h"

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
  // Every paint starts from the face picture, which covers the whole widget.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setContentsMargins(kBorderPixels, kBorderPixels, kBorderPixels, kBorderPixels);
  FollowDesktopFace();
}

void SatelliteChartView::FollowDesktopFace() {
  if (followingFace) return;  // the palettes set below report a change themselves
  followingFace = true;
  // The designed light face, or a dark one on a dark desktop; set on the widget itself, so the
  // desktop's own colours for the role do not reach it.
  const QPalette desktop = parentWidget() != nullptr ? parentWidget()->palette() : QApplication::palette();
  dark = desktop.color(QPalette::Window).lightness() < 128;
  QPalette face = palette();
  face.setColor(QPalette::Window, dark ? QColor(40, 40, 40) : QColor(240, 240, 240));
  setPalette(face);
  for (QLabel* caption : findChildren<QLabel*>()) ColourScaleCaption(caption);
  followingFace = false;
}

void SatelliteChartView::ColourScaleCaption(QLabel* caption) const {
  QPalette palette = caption->palette();
  palette.setColor(QPalette::WindowText, dark ? QColor(200, 200, 200) : QColor(64, 64, 64));
  caption->setPalette(palette);
}

bool SatelliteChartView::event(QEvent* event) {
  // The desktop's theme changed: the application's palette, or the window's passed on.
  if (event->type() == QEvent::ApplicationPaletteChange || event->type() == QEvent::PaletteChange) {
    FollowDesktopFace();
  }
  return QWidget::event(event);
}

QLabel* SatelliteChartView::CreateScaleCaption(const QString& text) {
  auto* caption = new ScaleCaption(text, this);
  caption->setTextFormat(Qt::PlainText);
  caption->setAlignment(Qt::AlignRight | Qt::AlignTop);
  caption->setAttribute(Qt::WA_TransparentForMouseEvents);
  QFont font(QStringLiteral("Small Fonts"));
  font.setPointSizeF(6.75);
  font.setStyleHint(QFont::SansSerif);
  caption->setFont(font);
  ColourScaleCaption(caption);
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

SatelliteChartView::FaceKey SatelliteChartView::CurrentFaceKey() const {
  return FaceKey{size(),     devicePixelRatioF(), palette().cacheKey(), style(),
                 isEnabled(), isActiveWindow(),     lines};
}

bool SatelliteChartView::SameFace(const FaceKey& a, const FaceKey& b) {
  const auto sameLine = [](const LineShape& x, const LineShape& y) {
    return x.x1 == y.x1 && x.y1 == y.y1 && x.x2 == y.x2 && x.y2 == y.y2 && x.color == y.color &&
           x.visible == y.visible;
  };
  for (std::size_t i = 0; i < a.lines.size(); ++i) {
    if (!sameLine(a.lines[i], b.lines[i])) return false;
  }
  return a.size == b.size && a.pixelRatio == b.pixelRatio && a.palette == b.palette &&
         a.style == b.style && a.enabled == b.enabled && a.active == b.active;
}

void SatelliteChartView::DrawFace(QPainter& painter) const {
  painter.fillRect(rect(), palette().brush(QPalette::Window));
}

void SatelliteChartView::DrawGrid(QPainter& painter) const {
  const double t = twipsPerPixel;
  for (const LineShape& line : lines) {
    if (!line.visible) continue;
    // On the dark face the designed light grey lines would glare: they go dark grey there.
    painter.setPen(QPen(dark ? QColor(80, 80, 80) : ToColor(line.color), 1));
    painter.drawLine(QPointF(line.x1 / t, line.y1 / t), QPointF(line.x2 / t, line.y2 / t));
  }
}

void SatelliteChartView::DrawFrame(QPainter& painter) const {
  QStyleOptionFrame frame;
  frame.initFrom(this);
  frame.lineWidth = kBorderPixels;
  frame.midLineWidth = 0;
  frame.state |= QStyle::State_Sunken;
  style()->drawPrimitive(QStyle::PE_Frame, &frame, &painter, this);
}

void SatelliteChartView::paintEvent(QPaintEvent* /*event*/) {
  // The frame lies outside the clip of the bars, so it can be drawn before them, with the grid.
  const FaceKey key = CurrentFaceKey();
  if (face.isNull() || !SameFace(key, faceKey)) {
    face = QPixmap(size() * key.pixelRatio);
    face.setDevicePixelRatio(key.pixelRatio);
    QPainter facePainter(&face);
    DrawFace(facePainter);
    facePainter.translate(kBorderPixels, kBorderPixels);
    facePainter.setClipRect(0, 0, width() - 2 * kBorderPixels, height() - 2 * kBorderPixels);
    DrawGrid(facePainter);
    facePainter.setClipping(false);
    facePainter.resetTransform();
    DrawFrame(facePainter);
    faceKey = key;
  }

  QPainter painter(this);
  painter.drawPixmap(0, 0, face);
  const double t = twipsPerPixel;
  painter.translate(kBorderPixels, kBorderPixels);
  painter.setClipRect(0, 0, width() - 2 * kBorderPixels, height() - 2 * kBorderPixels);
  auto drawRect = [&](const RectShape& shape) {
    if (!shape.visible) return;
    const QRectF rect(shape.left / t, shape.top / t, shape.width / t, shape.height / t);
    painter.fillRect(rect, ToColor(shape.fill));
    if (shape.height > 0) {
      // A border in the fill colour covers only pixels the fill has already set.
      if (shape.border == shape.fill && rect.width() >= 1 && rect.height() >= 1) return;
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
  // Reached with Tab (Enter opens the history): a frame inside the border shows it.
  if (hasFocus()) {
    painter.setClipping(false);
    painter.resetTransform();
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
