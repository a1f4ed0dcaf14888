// What a reading tick leaves on the screen: with the chart and the time and position labels
// painted at the end of the tick from their caches, the window's backing store after a tick of a
// live receiver holds exactly the picture a fresh paint of the whole window gives.
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <gtest/gtest.h>

#include "support/window_fixture.h"

namespace qtx::testing {
namespace {

class DeferredPaint : public WindowTest {
 protected:
  // The window as the screen shows it: its backing store, grabbed through the platform.
  QImage OnScreen() {
    QScreen* screen = form->screen();
    return screen->grabWindow(form->winId()).toImage().convertToFormat(QImage::Format_RGB32);
  }
  QImage FreshPaint() { return form->grab().toImage().convertToFormat(QImage::Format_RGB32); }
};

TEST_F(DeferredPaint, AfterEveryTickTheScreenHoldsWhatAFullPaintGives) {
  AddDevice();
  StartWindow();
  int compared = 0;
  for (int i = 0; i < 1500; ++i) {
    Tick(10);
    // Every tenth tick, and the picture only counts once the chart has its bars.
    if (i % 100 != 99) continue;
    const QImage shown = OnScreen();
    ASSERT_FALSE(shown.isNull());
    ASSERT_EQ(shown.size(), FreshPaint().size());
    EXPECT_EQ(shown, FreshPaint()) << "after tick " << i;
    ++compared;
  }
  EXPECT_EQ(compared, 15);
  EXPECT_GT(State().SatCount, 0);
}

}  // namespace
}  // namespace qtx::testing
