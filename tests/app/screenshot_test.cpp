// Writes a picture of the window, grabbed offscreen, so anyone can look at the layout.
#include <QDir>
#include <QImage>
#include <QPixmap>
#include <gtest/gtest.h>

#include "support/window_fixture.h"

namespace qtx::testing {
namespace {

class Screenshot : public WindowTest {};

TEST_F(Screenshot, WindowWithALoadedDeviceIsWrittenAsPng) {
  AddDevice();
  StartWindow();
  // Long enough for the receiver to report a fix, a position and its satellites.
  for (int i = 0; i < 1500; ++i) Tick(10);

  const QString dir = qEnvironmentVariable("QTX_SCREENSHOT_DIR", QStringLiteral(QTX_TEST_SCREENSHOT_DIR));
  ASSERT_TRUE(QDir().mkpath(dir));
  const QImage image = form->grab().toImage();
  ASSERT_FALSE(image.isNull());
  EXPECT_EQ(image.size(), form->size());
  EXPECT_TRUE(image.save(dir + QStringLiteral("/window.png")));
}

}  // namespace
}  // namespace qtx::testing
