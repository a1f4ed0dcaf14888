// PicSat: the picture box that draws the satellite chart's shapes and lines, and holds the
// scale captions as labels.
#pragma once

#include <QPixmap>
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
  bool event(QEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  // What the face, grid and frame were drawn for; any change draws them again.
  struct FaceKey {
    QSize size;
    qreal pixelRatio = 0;
    qint64 palette = 0;
    const QStyle* style = nullptr;
    bool enabled = false;
    bool active = false;
    std::array<LineShape, kGridLevels> lines{};
  };
  FaceKey CurrentFaceKey() const;
  static bool SameFace(const FaceKey& a, const FaceKey& b);
  // Light as designed, dark on a dark desktop: the face, the grid and the scale captions.
  void FollowDesktopFace();
  void ColourScaleCaption(QLabel* caption) const;
  void DrawFace(QPainter& painter) const;
  void DrawGrid(QPainter& painter) const;
  void DrawFrame(QPainter& painter) const;

  const std::array<RectShape, kBarCount>& bars;
  const std::array<LineShape, kGridLevels>& lines;
  const RectShape& average;
  double twipsPerPixel;
  // The parts that change only with the layout, the screen or the desktop's look.
  QPixmap face;
  FaceKey faceKey;
  bool dark = false;           // the desktop is dark: so is the face
  bool followingFace = false;
};

}  // namespace qtx
