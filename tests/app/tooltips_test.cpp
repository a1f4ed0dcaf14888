// The tooltips that say what their control does, and the caption that opens nothing.
#include <QCheckBox>
#include <QLabel>
#include <gtest/gtest.h>

#include "satellite_chart_view.h"
#include "support/window_fixture.h"

namespace qtx::testing {
namespace {

class Tooltips : public WindowTest {};

TEST_F(Tooltips, NmeaChartAndStatusCaptionSayWhatTheyDo) {
  TestableForm& w = BuildWindow();
  EXPECT_EQ(w.NMEA->toolTip(), QStringLiteral("OUT1 carries NMEA data instead of a frequency"));
  // The chart's tooltip also says that a click opens the device's history.
  EXPECT_EQ(w.PicSat->toolTip(),
            QStringLiteral("Satellite signal to noise ratio, dB-Hz\nClick for history"));
  // The Status caption opens no map, so it promises none.
  EXPECT_EQ(w.Label6->toolTip(), QString());
  // The captions that do open the map keep their text.
  EXPECT_EQ(w.Label12->toolTip(), QStringLiteral("Click to open in Google maps"));
  EXPECT_EQ(w.PPS->toolTip(), QStringLiteral("1PPS output aligned to UTC second"));
}

}  // namespace
}  // namespace qtx::testing
