// The satellite chart's geometry: where the bars, grid lines and scale captions go, computed
// from the picture box's size and the screen's twips-per-pixel factor.
#pragma once

#include <array>

#include "gnss/chart_shapes.h"

namespace qtx {

struct ChartFrame {
  double twipsPerPixel = 15;   // T, the horizontal factor
  float width = 5580;          // the picture box's width, twips
  float outerHeight = 1500;    // its height, borders included
  float innerHeight = 1440;    // its client height
  float captionWidth = 150;    // the size of scale caption element 0
  float captionHeight = 150;
};

struct CaptionPlace {
  float left = 0;
  float top = 0;
  int value = 0;  // the dB level the caption reads
};

struct ChartLayout {
  float pitch = 0;     // P: whole pixels per slot, in twips
  float barWidth = 0;  // W = P - T
  std::array<RectShape, kBarCount> bars{};
  std::array<LineShape, kGridLevels> lines{};
  std::array<CaptionPlace, kGridLevels> captions{};
  RectShape average{};
};

// The layout of the chart; designedAverage carries the average bar's designed top and colours.
ChartLayout LayOutChart(const ChartFrame& frame, const RectShape& designedAverage);

// Where an unused bar lies flat: near the bottom of the chart.
float FlatBarTop(float chart_height);

// The flat state of a bar: visible, height 0, at FlatBarTop.
void FlattenBar(RectShape& bar, float outerHeight);

}  // namespace qtx
