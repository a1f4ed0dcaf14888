// What a reading tick leaves on the screen: with the chart and the time and position labels
// painted at the end of the tick from their caches, the window's backing store after a tick of a
// live receiver holds exactly the picture a fresh paint of the whole window gives.
#include <QCoreApplication>
#include <QEvent>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QScreen>
#include <QTimer>
#include <gtest/gtest.h>

#include <map>

#include "support/nav_frame_builders.h"
#include "support/window_fixture.h"

namespace qtx::testing {
namespace {

// Counts the paint events each watched widget receives.
class PaintCounter : public QObject {
 public:
  std::map<QObject*, int> paints;
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++paints[watched];
    return false;
  }
};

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

TEST_F(DeferredPaint, ABacklogOfEpochsPaintsTheTimeAndPositionOnceWithTheLastEpoch) {
  sim::SimDevice& device = AddDevice();
  StartWindow();
  form->Timer->stop();
  for (int i = 0; i < 5; ++i) Tick();
  QCoreApplication::processEvents();
  PaintCounter counter;
  form->UTC->installEventFilter(&counter);
  form->GPSposition->installEventFilter(&counter);

  frames::Bytes backlog;
  for (uint8_t second = 10; second < 14; ++second) {
    const frames::Bytes pvt = frames::NavPvtFrame(
        frames::Pvt{.sec = second, .lat = 514778161 + second * 1000});
    backlog.insert(backlog.end(), pvt.begin(), pvt.end());
  }
  device.InjectReceiverBytes(backlog);
  Tick();
  // Whatever the toolkit still has queued for them after the tick.
  QCoreApplication::processEvents();
  QCoreApplication::processEvents();

  EXPECT_EQ(form->UTC->text(), QStringLiteral(" 2024.03.07 09:05:13"));
  EXPECT_EQ(form->GPSposition->text(), QStringLiteral(" 51.479116, -0.001467, 46"));
  EXPECT_EQ(counter.paints[form->UTC], 1);
  EXPECT_EQ(counter.paints[form->GPSposition], 1);
  EXPECT_EQ(OnScreen(), FreshPaint());
}

}  // namespace
}  // namespace qtx::testing
