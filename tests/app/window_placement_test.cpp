// Centring the window with its frame: the placement arithmetic on literal screens and frames,
// and the started window's frame centred on the screen.
#include <QGuiApplication>
#include <QScreen>
#include <QWindow>
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "window_placement.h"
#include "support/window_fixture.h"

namespace qtx::testing {
namespace {

TEST(WindowPlacement, TheFrameTitleBarIncludedIsCentredInTheAvailableArea) {
  struct Case {
    const char* name;
    QRect available;
    QSize client;
    QMargins frame;
    QPoint frameTopLeft;
  };
  const std::vector<Case> cases = {
      // 1920 x 1040 above a 40-pixel panel; a 30-pixel title bar and 1-pixel borders.
      {"title bar", QRect(0, 0, 1920, 1040), QSize(494, 571), QMargins(1, 30, 1, 1),
       QPoint(712, 219)},
      {"no frame yet", QRect(0, 0, 1920, 1040), QSize(494, 571), QMargins(), QPoint(713, 234)},
      {"second screen right of the first", QRect(1920, 0, 1280, 1024), QSize(494, 571),
       QMargins(4, 24, 4, 4), QPoint(2309, 212)},
      {"panel on top", QRect(0, 32, 1366, 736), QSize(500, 572), QMargins(0, 28, 0, 0),
       QPoint(433, 100)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(CentredFrameTopLeft(c.available, c.client, c.frame), c.frameTopLeft);
  }
}

class WindowCentring : public WindowTest {};

TEST_F(WindowCentring, TheStartedWindowsFrameIsCentredOnTheScreen) {
  StartWindow();
  const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
  const QRect frame = form->frameGeometry();
  // The offscreen platform draws a frame of 2 pixels all round.
  ASSERT_FALSE(form->windowHandle()->frameMargins().isNull());
  EXPECT_EQ(frame.size(), form->size().grownBy(form->windowHandle()->frameMargins()));
  EXPECT_LE(std::abs(frame.center().x() - available.center().x()), 1);
  EXPECT_LE(std::abs(frame.center().y() - available.center().y()), 1);
}

}  // namespace
}  // namespace qtx::testing
