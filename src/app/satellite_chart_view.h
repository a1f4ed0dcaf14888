// PicSat: the picture box that draws the satellite chart's shapes and lines, and holds the
// scale captions as labels.
#pragma once

#include <QWidget>
#include <array>

#include "gnss/chart_shapes.h"

class QLabel;

namespace qtx {

class SatelliteChartView final : public QWidget {
  Q_OBJECT

 public:
  // The shapes belong to the window; the view only draws them. twipsPerPixel converts them.
  SatelliteChartView(const std::array<RectShape, kBarCount>& bars,
                     const std::array<LineShape, kGridLevels>& lines, const RectShape& average,
                     double twipsPerPixel, QWidget* parent);

  // A scale caption as designed: right-aligned, transparent, dark grey, small font.
  QLabel* CreateScaleCaption(const QString& text);

  static constexpr int kBorderPixels = 2;
  // The outer height (borders included) and the client height, in twips.
  float OuterHeightTwips() const;
  float InnerHeightTwips() const;
  float WidthTwips() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  const std::array<RectShape, kBarCount>& bars;
  const std::array<LineShape, kGridLevels>& lines;
  const RectShape& average;
  double twipsPerPixel;
};

}  // namespace qtx
