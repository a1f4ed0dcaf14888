// Chart geometry: 34 slots of whole pixels (two for the scale captions, then 32 bars) and five
// grid levels on a 54 dBHz scale.
#include "gnss/chart_layout.h"

#include "base/round_half_even.h"

namespace qtx {

namespace {
constexpr Rgb kBarColour{64, 64, 64};
constexpr Rgb kGridColour{176, 176, 176};
constexpr double kSlots = 34;
constexpr double kScaleTop = 5.4;  // the inner height spans 54 dBHz, a grid line every 10
}  // namespace

float FlatBarTop(float chart_height) { return static_cast<float>(0.95 * chart_height); }

void FlattenBar(RectShape& bar, float outerHeight) {
  bar.visible = true;
  bar.height = 0;
  bar.top = FlatBarTop(outerHeight);
}

ChartLayout LayOutChart(const ChartFrame& frame, const RectShape& designedAverage) {
  const double t = frame.twipsPerPixel;
  ChartLayout layout;
  // The inner rounding picks whole pixels per slot, the outer one whole twips. With the default
  // frame, 5580 / 15 / 34 = 10.94 becomes 11 pixels, a pitch of 165 and bars 150 wide, leaving a
  // one-pixel gap.
  layout.pitch = static_cast<float>(RoundHalfEven(RoundHalfEven(frame.width / t / kSlots) * t));
  layout.barWidth = static_cast<float>(layout.pitch - t);

  const double h = frame.innerHeight;
  for (int i = 0; i < kGridLevels; ++i) {
    // y grows downwards, so stronger levels get smaller values: with an inner height of 1440, the
    // 10 dBHz line lies at 1173.3 and the 50 dBHz line at 106.7.
    const auto y = static_cast<float>(h - h * (i + 1) / kScaleTop);
    layout.lines[i] = LineShape{static_cast<float>(1.4 * frame.captionWidth), y, frame.width, y,
                                kGridColour, true};
    layout.captions[i] =
        CaptionPlace{static_cast<float>(t), y - frame.captionHeight / 2, 10 * (i + 1)};
  }
  // The first caption starts at the very edge, unlike the others, which sit one pixel in.
  layout.captions[0].left = 0;

  for (int i = 0; i < kBarCount; ++i) {
    RectShape& bar = layout.bars[i];
    // Skips the two caption slots: at a pitch of 165, bar 0 starts at 330.
    bar.left = static_cast<float>((i + 2) * layout.pitch);
    bar.width = layout.barWidth;
    FlattenBar(bar, frame.outerHeight);
    bar.fill = kBarColour;
    bar.border = kBarColour;
  }

  // Copying first keeps the designed top, colours and visibility; only left, width and height are
  // replaced.
  layout.average = designedAverage;
  layout.average.left = static_cast<float>(t);
  layout.average.width = static_cast<float>(1.5 * layout.barWidth);
  layout.average.height = 0;
  return layout;
}

}  // namespace qtx
