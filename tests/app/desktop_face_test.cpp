// How the windows look on the user's desktop: the satellite chart dark on a dark theme, legend
// colours that can be told apart, the history chart growing with a larger font, and the quit
// key. Run offscreen and, by CTest, once more on a real X server under Xvfb.
#include <QApplication>
#include <QChart>
#include <QLegend>
#include <QLegendMarker>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "dark_palette.h"
#include "history_chart_view.h"
#include "history_texts.h"
#include "satellite_chart_view.h"
#include "support/window_fixture.h"

namespace qtx::testing {
namespace {

class DesktopFace : public WindowTest, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    savedPalette = QApplication::palette();
    savedFont = QApplication::font();
    if (GetParam()) QApplication::setPalette(DarkDesktopPalette());
  }
  void TearDown() override {
    WindowTest::TearDown();
    QApplication::setPalette(savedPalette);
    QApplication::setFont(savedFont);
  }
  bool Dark() const { return GetParam(); }

  QPalette savedPalette;
  QFont savedFont;
};

// The colour seen where the marker's brush lies over the chart's background.
QColor Seen(QColor colour, QColor background) {
  const double a = colour.alphaF();
  return QColor::fromRgbF(static_cast<float>(colour.redF() * a + background.redF() * (1 - a)),
                          static_cast<float>(colour.greenF() * a + background.greenF() * (1 - a)),
                          static_cast<float>(colour.blueF() * a + background.blueF() * (1 - a)));
}

double Distance(QColor a, QColor b) {
  return std::hypot(a.red() - b.red(), a.green() - b.green(), a.blue() - b.blue());
}

TEST_P(DesktopFace, TheSatelliteChartFollowsTheDesktopsTheme) {
  AddDevice();
  StartWindow();
  form->Timer->stop();
  const QImage face = form->PicSat->grab().toImage();
  // A point of the face away from the frame, the grid and the bars: near the top right.
  const QColor seen = face.pixelColor(face.width() - 8, 4);
  if (Dark()) {
    EXPECT_LT(seen.lightness(), 80) << seen.name().toStdString();
  } else {
    EXPECT_GT(seen.lightness(), 200) << seen.name().toStdString();
  }
  // Changing the theme while the window is up changes the chart too.
  QApplication::setPalette(Dark() ? savedPalette : DarkDesktopPalette());
  QCoreApplication::processEvents();
  const QColor after = form->PicSat->grab().toImage().pixelColor(face.width() - 8, 4);
  EXPECT_GT(std::abs(after.lightness() - seen.lightness()), 100);
}

TEST_P(DesktopFace, EveryLegendEntryHasAColourOfItsOwn) {
  HistoryChartView view(nullptr);
  view.UseDarkFace(Dark());
  view.resize(900, 420);
  view.show();
  // A theme may paint its background as a gradient: its first colour stands for it.
  const QBrush backgroundBrush = view.chart()->backgroundBrush();
  const QColor background = backgroundBrush.gradient() != nullptr
                                ? backgroundBrush.gradient()->stops().front().second
                                : backgroundBrush.color();
  struct Entry {
    QString label;
    QColor colour;
  };
  std::vector<Entry> entries;
  for (QLegendMarker* marker : view.chart()->legend()->markers()) {
    if (!marker->isVisible()) continue;
    const QColor colour = marker->brush().color();
    entries.push_back({marker->label(), Seen(colour, background)});
  }
  ASSERT_EQ(entries.size(), 10u);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    for (std::size_t j = i + 1; j < entries.size(); ++j) {
      EXPECT_GE(Distance(entries[i].colour, entries[j].colour), 70.0)
          << entries[i].label.toStdString() << " and " << entries[j].label.toStdString() << " "
          << entries[i].colour.name().toStdString() << " " << entries[j].colour.name().toStdString()
          << " over " << background.name().toStdString();
    }
  }
}

TEST_P(DesktopFace, ALargerFontGivesTheHistoryChartRoomForItsLegendAndTitles) {
  for (const int points : {9, 16}) {
    SCOPED_TRACE(points);
    QFont font = savedFont;
    font.setPointSize(points);
    QApplication::setFont(font);
    HistoryChartView view(nullptr);
    view.UseDarkFace(Dark());
    const QFontMetrics legend(view.chart()->legend()->font());
    int labels = 0;
    for (QLegendMarker* marker : view.chart()->legend()->markers()) {
      if (marker->isVisible()) labels += legend.horizontalAdvance(marker->label()) + legend.height();
    }
    EXPECT_GE(view.minimumWidth(), labels);
    const QFontMetrics title(view.chart()->axes(Qt::Vertical).front()->titleFont());
    EXPECT_GE(view.minimumHeight(),
              title.horizontalAdvance(QString::fromUtf8(texts::kAxisLeft)) + 2 * legend.height());
  }
}

TEST_P(DesktopFace, CtrlQClosesTheWindowAsItsCloseButtonDoes) {
  sim::SimDevice& device = AddDevice();
  StartWindow();
  form->Timer->stop();
  ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
  const std::size_t before = device.ReceivedReports().size();
  QTest::keyClick(form.get(), Qt::Key_Q, Qt::ControlModifier);
  EXPECT_FALSE(form->isVisible());
  // The shut-down ran: the receiver's three messages were switched off.
  EXPECT_EQ(device.ReceivedReports().size(), before + 3);
}

INSTANTIATE_TEST_SUITE_P(Themes, DesktopFace, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Dark" : "Light"; });

}  // namespace
}  // namespace qtx::testing
