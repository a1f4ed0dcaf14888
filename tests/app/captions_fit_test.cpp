// Every caption fits its control with the fonts a Linux desktop has (the designed family is
// missing there, and a wider stand-in would clip captions sized for it), and reads on a dark
// desktop as on a light one.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QStyleOptionFrame>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "satellite_chart_view.h"
#include "window_texts.h"
#include "gnss/nav_text.h"
#include "support/window_fixture.h"

namespace qtx::testing {
namespace {

// QLineEdit keeps this many pixels free on each side of its text, inside the style's frame.
constexpr int kLineEditHorizontalMargin = 2;
constexpr int kLineEditVerticalMargin = 1;

std::string Name(const QWidget* control) { return control->objectName().toStdString(); }

// The caption needs need.width() x need.height() pixels and the control gives it room.
void ExpectFits(const QWidget* control, const QString& text, QSize need, QRect room) {
  EXPECT_LE(need.width(), room.width())
      << Name(control) << " \"" << text.toStdString() << "\" needs " << need.width()
      << " px, has " << room.width() << " (font " << QFontInfo(control->font()).family().toStdString()
      << ")";
  EXPECT_LE(need.height(), room.height())
      << Name(control) << " \"" << text.toStdString() << "\" needs " << need.height()
      << " px high, has " << room.height();
}

QSize TextSize(const QWidget* control, const QString& text) {
  const QFontMetrics metrics(control->font());
  return {metrics.horizontalAdvance(text), metrics.height()};
}

void ExpectLabelFits(const QLabel* label) {
  if (label->text().isEmpty()) return;
  ExpectFits(label, label->text(), TextSize(label, label->text()), label->contentsRect());
}

void ExpectCheckBoxFits(const QCheckBox* box) {
  QStyleOptionButton option;
  option.initFrom(box);
  option.text = box->text();
  // The style draws the caption to the right of the indicator and its spacing.
  const QRect room = box->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, box);
  ExpectFits(box, box->text(), TextSize(box, box->text()), room);
}

void ExpectButtonFits(const QPushButton* button) {
  QStyleOptionButton option;
  option.initFrom(button);
  option.text = button->text();
  // Inside the bevel: the style's frame, and the default-button indicator where there is one.
  const QRect room = button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
  ExpectFits(button, button->text(), TextSize(button, button->text()), room);
}

void ExpectLineEditFits(const QLineEdit* box) {
  QStyleOptionFrame option;
  option.initFrom(box);
  option.lineWidth = box->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, box);
  option.midLineWidth = 0;
  option.state |= QStyle::State_Sunken;
  const QRect contents = box->style()->subElementRect(QStyle::SE_LineEditContents, &option, box);
  const QRect room = contents.adjusted(kLineEditHorizontalMargin, kLineEditVerticalMargin,
                                       -kLineEditHorizontalMargin, -kLineEditVerticalMargin);
  ExpectFits(box, box->text(), TextSize(box, box->text()), room);
}

void ExpectListItemsFit(const QComboBox* list) {
  QStyleOptionComboBox option;
  option.initFrom(list);
  option.editable = list->isEditable();
  option.frame = list->hasFrame();
  const QRect room = list->style()->subControlRect(QStyle::CC_ComboBox, &option,
                                                   QStyle::SC_ComboBoxEditField, list);
  for (int i = 0; i < list->count(); ++i) {
    ExpectFits(list, list->itemText(i), TextSize(list, list->itemText(i)), room);
  }
}

// Every captioned control of the window, whatever it shows right now.
void ExpectEveryCaptionFits(const frmMain& window) {
  for (const QLabel* label : window.findChildren<QLabel*>()) {
    // The scale captions are checked on their own: digits only, in a small box.
    if (label->parentWidget() == window.PicSat) continue;
    ExpectLabelFits(label);
  }
  for (const QCheckBox* box : window.findChildren<QCheckBox*>()) ExpectCheckBoxFits(box);
  for (const QPushButton* button : window.findChildren<QPushButton*>()) ExpectButtonFits(button);
  for (const QLineEdit* box : window.findChildren<QLineEdit*>()) ExpectLineEditFits(box);
  for (const QComboBox* list : window.findChildren<QComboBox*>()) ExpectListItemsFit(list);
}

class CaptionsFit : public WindowTest {};

TEST_F(CaptionsFit, TheDesignedFontIsReplacedByAMetricCloseFamily) {
  BuildWindow();
  const QString family = QFontInfo(form->font()).family();
  EXPECT_TRUE(family == QStringLiteral("Liberation Sans") || family == QStringLiteral("Arimo") ||
              family == QStringLiteral("Arial"))
      << family.toStdString() << ": install fonts-liberation (scripts/install-deps.sh)";
  EXPECT_EQ(QFontInfo(form->Out1Freq->font()).family(), family);
}

TEST_F(CaptionsFit, EveryDesignedCaptionFitsItsControl) {
  BuildWindow();
  ExpectEveryCaptionFits(*form);
}

TEST_F(CaptionsFit, TheCaptionsOfALoadedWindowFitTheirControls) {
  AddDevice();
  AddDevice(family::kProductId7310, u"QTX10B20981");
  StartWindow();
  // Long enough for the receiver's first fix to reach the time and position captions.
  const auto timeShown = [this] { return form->UTC->text().startsWith(QStringLiteral(" 20")); };
  for (int i = 0; i < 3000 && !timeShown(); ++i) Tick(10);
  ASSERT_EQ(State().SettingsLoaded, kSet);
  EXPECT_TRUE(timeShown()) << form->UTC->text().toStdString();
  EXPECT_GT(form->dynmodel->count(), 0);
  EXPECT_FALSE(form->lblManuf->text().isEmpty());
  ExpectEveryCaptionFits(*form);
}

TEST_F(CaptionsFit, EveryStatusTextFitsTheStatusLabel) {
  BuildWindow();
  for (const char* text :
       {texts::kStatusAntennaShorted, texts::kStatusSignalOk, texts::kStatusNoSignal}) {
    form->Status->setText(QString::fromUtf8(text));
    ExpectLabelFits(form->Status);
  }
  // A long loss, its duration after the text.
  form->Status->setText(QString::fromUtf8(texts::kStatusNoSignal) + QStringLiteral(" for 99:59:59"));
  ExpectLabelFits(form->Status);
}

TEST_F(CaptionsFit, TheLongestTimeAndPositionFitTheirLabels) {
  BuildWindow();
  form->UTC->setText(QStringLiteral(" 2099.12.31 23:59:59"));
  ExpectLabelFits(form->UTC);
  for (const QLocale& locale : {QLocale::c(), QLocale(QLocale::German, QLocale::Germany)}) {
    form->GPSposition->setText(PositionText(-89.999999, -179.999999, -12345.0, locale));
    ExpectLabelFits(form->GPSposition);
  }
}

// The scale captions are two digits in a 10-pixel box: the digits, which have no descent,
// must be whole.
TEST_F(CaptionsFit, TheChartScaleCaptionsShowWholeDigits) {
  StartWindow();
  for (const QLabel* caption : form->CNoLbl) {
    ASSERT_NE(caption, nullptr);
    const QFontMetrics metrics(caption->font());
    const QSize need(metrics.horizontalAdvance(caption->text()), metrics.ascent());
    ExpectFits(caption, caption->text(), need, caption->contentsRect());
  }
}

// ----- Light and dark desktops -----

QPalette DarkDesktopPalette() {
  QPalette palette(QColor(53, 53, 53), QColor(45, 45, 48));
  palette.setColor(QPalette::Base, QColor(30, 30, 30));
  palette.setColor(QPalette::WindowText, QColor(230, 230, 230));
  palette.setColor(QPalette::Text, QColor(230, 230, 230));
  palette.setColor(QPalette::ButtonText, QColor(230, 230, 230));
  return palette;
}

// WCAG contrast ratio of two colours: 1 (none) to 21 (black on white).
double Contrast(const QColor& a, const QColor& b) {
  auto luminance = [](const QColor& c) {
    auto channel = [](double v) {
      return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
  };
  const double la = luminance(a), lb = luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Runs the test under a dark application palette, as a dark desktop theme gives it.
class OnADarkDesktop : public WindowTest {
 protected:
  void SetUp() override { QApplication::setPalette(DarkDesktopPalette()); }
  void TearDown() override {
    WindowTest::TearDown();
    QApplication::setPalette(saved);
  }

 private:
  QPalette saved = QApplication::palette();
};

TEST_F(OnADarkDesktop, LabelsAndControlsFollowTheDesktopPalette) {
  BuildWindow();
  const QPalette dark = DarkDesktopPalette();
  for (const QLabel* label : {form->Label5, form->Label13, form->lblProduct, form->UTC}) {
    EXPECT_EQ(label->palette().color(QPalette::WindowText), dark.color(QPalette::WindowText))
        << Name(label);
  }
  EXPECT_EQ(form->palette().color(QPalette::Window), dark.color(QPalette::Window));
  EXPECT_EQ(form->FLL->palette().color(QPalette::WindowText), dark.color(QPalette::WindowText));
  EXPECT_GE(Contrast(form->Label5->palette().color(QPalette::WindowText),
                     form->palette().color(QPalette::Window)),
            4.5);
}

TEST_F(OnADarkDesktop, TheStatusLabelKeepsItsDesignedColours) {
  BuildWindow();
  EXPECT_EQ(form->Status->palette().color(QPalette::Window), QColor(255, 128, 128));
  EXPECT_EQ(form->Status->palette().color(QPalette::WindowText), QColor(0, 0, 0));
  EXPECT_TRUE(form->Status->autoFillBackground());
}

TEST_F(OnADarkDesktop, TheChartHasADarkFaceWithReadableCaptionsAndVisibleBars) {
  StartWindow();
  const QColor face = form->PicSat->palette().color(QPalette::Window);
  EXPECT_LT(face.lightness(), 80) << face.name().toStdString();
  EXPECT_GE(Contrast(face, QColor(176, 176, 176)), 1.5) << face.name().toStdString();
  for (const QLabel* caption : form->CNoLbl) {
    EXPECT_GE(Contrast(face, caption->palette().color(QPalette::WindowText)), 4.5);
  }
}

TEST_F(OnADarkDesktop, TheChartFaceFollowsWhenTheDesktopChangesTheme) {
  StartWindow();
  QPalette other = DarkDesktopPalette();
  other.setColor(QPalette::Window, QColor(20, 20, 20));
  QApplication::setPalette(other);
  QCoreApplication::processEvents();  // the new palette reaches the widgets through events
  EXPECT_EQ(form->palette().color(QPalette::Window), QColor(20, 20, 20));
  EXPECT_LT(form->PicSat->palette().color(QPalette::Window).lightness(), 80);
  QApplication::setPalette(QPalette(QColor(240, 240, 240)));
  QCoreApplication::processEvents();
  const QColor light = form->PicSat->palette().color(QPalette::Window);
  EXPECT_GE(Contrast(light, QColor(64, 64, 64)), 4.5) << light.name().toStdString();
  for (const QLabel* caption : form->CNoLbl) {
    EXPECT_EQ(caption->palette().color(QPalette::WindowText), QColor(64, 64, 64));
  }
}

}  // namespace
}  // namespace qtx::testing
