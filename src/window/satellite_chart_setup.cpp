// Builds the satellite chart at load: creates the control-array elements and lays them out.
#include <QLabel>

#include "frmMain.h"
#include "satellite_chart_view.h"
#include "gnss/chart_layout.h"

namespace qtx {

// Measures the chart in twips, has LayOutChart place lines, captions, bars and average from that,
// and copies the result into the members PicSat draws. Element 0 of each array must already be set
// up, since the others start as copies of it. Flattening later works on the same bars, and both
// paths end in a repaint request.
void frmMain::LayOutSatelliteChart() {
  // New elements of a control array start hidden, as copies of element 0.
  for (int i = 1; i < kBarCount; ++i) {
    Sat[i] = Sat[0];
    Sat[i].visible = false;
  }
  for (int i = 1; i < kGridLevels; ++i) {
    CNoLine[i] = CNoLine[0];
    CNoLine[i].visible = false;
    // Captions are held by pointer, so each level needs its own label; copying element 0 would
    // make every level move the same widget.
    CNoLbl[i] = PicSat->CreateScaleCaption(CNoLbl[0]->text());
    CNoLbl[i]->setGeometry(CNoLbl[0]->geometry());
  }

  ChartFrame frame;
  frame.twipsPerPixel = twipsPerPixel;
  frame.width = PicSat->WidthTwips();
  frame.outerHeight = PicSat->OuterHeightTwips();
  frame.innerHeight = PicSat->InnerHeightTwips();
  // Widget sizes are pixels: at 15 twips per pixel, a 20-pixel caption counts as 300.
  frame.captionWidth = static_cast<float>(CNoLbl[0]->width() * twipsPerPixel);
  frame.captionHeight = static_cast<float>(CNoLbl[0]->height() * twipsPerPixel);
  const ChartLayout layout = LayOutChart(frame, Sat_average);

  for (int i = 0; i < kGridLevels; ++i) {
    CNoLine[i] = layout.lines[i];
    const CaptionPlace& place = layout.captions[i];
    CNoLbl[i]->setText(QString::number(place.value));
    CNoLbl[i]->move(Px(place.left), Px(place.top));
    CNoLbl[i]->show();
    CNoLbl[i]->raise();
  }
  Sat = layout.bars;
  Sat_average = layout.average;
  RefreshChart();
}

// Timer_Timer calls this when a read fails or a reselect is requested; Sat_average keeps its last
// shape.
void frmMain::FlattenSatelliteBars() {
  const float outerHeight = PicSat->OuterHeightTwips();
  for (RectShape& bar : Sat) FlattenBar(bar, outerHeight);
  RefreshChart();
}

void frmMain::RefreshChart() { tickRepaints.Update(PicSat); }

}  // namespace qtx
