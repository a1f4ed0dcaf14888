// The frequency boxes tell the truth: a disabled box looks disabled in every theme, typed text
// the device never got goes back to the device's value, a refusal says why, and after a Set on
// the single-output model the OUT2 box shows what the device now holds.
#include <QApplication>
#include <QComboBox>
#include <QCheckBox>
#include <QImage>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include "dark_palette.h"
#include "support/window_fixture.h"

namespace qtx::testing {
namespace {

// Runs the window with two devices attached, one of each model. The palette belongs to the whole
// application, so it is saved before a test and put back after it.
class FrequencyBoxesTest : public WindowTest {
 protected:
  void SetUp() override {
    // Fixes the decimal separator as a point whatever the machine's own locale. Refusal replaces
    // this before it calls Start().
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    savedPalette = QApplication::palette();
  }
  void TearDown() override {
    QApplication::setPalette(savedPalette);
    WindowTest::TearDown();
  }
  void Start() {
    AddDevice(family::kProductId7308, u"QTX00001");
    AddDevice(family::kProductId7310, u"QTX00002");
    StartWindow();
    // With the poll timer stopped, nothing but the test's own steps changes the boxes.
    form->Timer->stop();
    form->activateWindow();
    // Only an active window hands out keyboard focus, and the revert tests rely on real focus
    // changes.
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
  }
  void Show(const char* serial) {
    form->ListSelect(form->SerNo, form->SerNo->findText(QString::fromLatin1(serial)));
    // No tick runs between the pick and this check, so the device must be open by the time
    // ListSelect returns.
    ASSERT_EQ(form->OpenedSerialForTest(), QString::fromLatin1(serial));
  }
  // Sends key events instead of calling setText, because QLineEdit reports an edit by the user
  // only for those. Selecting everything first makes the keys replace the old text.
  static void Type(QLineEdit* box, const char* text) {
    box->setFocus();
    box->selectAll();
    QTest::keyClicks(box, QString::fromLatin1(text));
  }

  QPalette savedPalette;
};

// The colour in the box's left margin, away from its text and frame.
QColor FaceOf(QWidget* box) {
  // grab() renders the widget itself, so this also works for a reference box that was never shown.
  const QImage image = box->grab().toImage();
  return image.pixelColor(6, image.height() / 2);
}

class DisabledLook : public FrequencyBoxesTest, public ::testing::WithParamInterface<bool> {};

TEST_P(DisabledLook, Out2OfTheSingleOutputModelLooksLikeAnyDisabledBoxAfterASetOnAnother) {
  // Set before Start(), so the window is built under the theme being tested.
  if (GetParam()) QApplication::setPalette(DarkDesktopPalette());
  Start();
  Show("QTX00001");
  // A Set on the two-output model comes first, so any colour it leaves on the box would still be
  // there when the switch disables it.
  Type(form->Out2Freq, "20000000");
  form->FindFreq2_Click();
  Show("QTX00002");
  ASSERT_FALSE(form->Out2Freq->isEnabled());

  // An untouched QLineEdit of the same text, font and size shows how the current theme draws a
  // disabled box, so no colour has to be written down per theme.
  QLineEdit reference(QStringLiteral("20000000"));
  reference.setFont(form->Out2Freq->font());
  reference.resize(form->Out2Freq->size());
  reference.setEnabled(false);
  EXPECT_EQ(form->Out2Freq->palette().color(QPalette::Disabled, QPalette::Base),
            reference.palette().color(QPalette::Disabled, QPalette::Base));
  EXPECT_EQ(FaceOf(form->Out2Freq), FaceOf(&reference));
  // Two white boxes would also compare equal above; this rules that out.
  EXPECT_NE(FaceOf(form->Out2Freq), QColor(255, 255, 255)) << "drawn white like an editable box";
}

INSTANTIATE_TEST_SUITE_P(Themes, DisabledLook, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Dark" : "Light"; });

TEST_F(FrequencyBoxesTest, EscapeTakesTypedTextBackToTheDevicesValue) {
  Start();
  Show("QTX00001");
  const QString loaded = form->Out1Freq->text();
  Type(form->Out1Freq, "123");
  ASSERT_EQ(form->Out1Freq->text(), QStringLiteral("123"));
  QTest::keyClick(form->Out1Freq, Qt::Key_Escape);
  EXPECT_EQ(form->Out1Freq->text(), loaded);
  // Escape must end at the box and not close the window as well.
  EXPECT_TRUE(form->isVisible());
}

TEST_F(FrequencyBoxesTest, LeavingTheBoxWithoutSetTakesItBackAfterThreeSeconds) {
  Start();
  Show("QTX00001");
  const QString loaded = form->Out2Freq->text();
  QTimer* revert = form->RevertTimerOf(form->Out2Freq);
  Type(form->Out2Freq, "777");
  form->FLL->setFocus();
  // Moving the focus to another widget of the same window starts the timer; the text itself is
  // still unchanged at this point.
  ASSERT_TRUE(revert->isActive());
  EXPECT_EQ(revert->interval(), 3000);
  // Back in time: the text stays.
  form->Out2Freq->setFocus();
  EXPECT_FALSE(revert->isActive());
  form->FLL->setFocus();
  // Restarts the running timer at 1 ms so the test need not wait out the three seconds, whose
  // length was checked above.
  revert->start(1);
  EXPECT_TRUE(QTest::qWaitFor([&] { return form->Out2Freq->text() == loaded; }, 2000));

  // Another window taking the focus is no leaving of the box.
  Type(form->Out2Freq, "888");
  // Built by hand, since the reason is what tells this case from a move to another box. sendEvent
  // delivers it before returning, so the timer can be checked at once.
  QFocusEvent away(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
  QApplication::sendEvent(form->Out2Freq, &away);
  EXPECT_FALSE(revert->isActive());
  EXPECT_EQ(form->Out2Freq->text(), QStringLiteral("888"));

  // A value that was Set is the device's: leaving keeps it.
  Type(form->Out2Freq, "15000000");
  form->FindFreq2_Click();
  form->FLL->setFocus();
  EXPECT_FALSE(revert->isActive());
  EXPECT_EQ(form->Out2Freq->text(), QStringLiteral("15000000"));
}

struct RefusalCase {
  const char* name;
  QLocale locale;
  const char* typed;
  const char* why;
};

class Refusal : public FrequencyBoxesTest, public ::testing::WithParamInterface<RefusalCase> {};

// Checks the three signs of a refusal (red base, tooltip, accessible description) and that one
// further edit removes them all.
TEST_P(Refusal, SaysWhyUntilTheTextChanges) {
  QLocale::setDefault(GetParam().locale);
  Start();
  Show("QTX00001");
  const QString ownTip = form->Out1Freq->toolTip();
  const QString ownDescription = form->Out1Freq->accessibleDescription();
  Type(form->Out1Freq, GetParam().typed);
  QTest::keyClick(form->Out1Freq, Qt::Key_Return);
  const QString why = QString::fromUtf8(GetParam().why);
  EXPECT_EQ(form->Out1Freq->palette().color(QPalette::Active, QPalette::Base), QColor(255, 0, 0));
  EXPECT_EQ(form->Out1Freq->toolTip().toStdString(), why.toStdString());
  // The tooltip is compared whole, but the description only by its end, which leaves room for the
  // box's own description ahead of the reason.
  EXPECT_TRUE(form->Out1Freq->accessibleDescription().endsWith(why))
      << form->Out1Freq->accessibleDescription().toStdString();

  // The edit itself clears the refusal, not a better value: "ten MHz" becomes "ten MH", which is
  // still no frequency.
  QTest::keyClick(form->Out1Freq, Qt::Key_Backspace);
  EXPECT_EQ(form->Out1Freq->palette().color(QPalette::Active, QPalette::Base),
            QColor(255, 255, 255));
  EXPECT_EQ(form->Out1Freq->toolTip(), ownTip);
  EXPECT_EQ(form->Out1Freq->accessibleDescription(), ownDescription);
}

// The upper bound is exclusive, so 1600000001 itself is refused. The messages write their numbers
// with the separator of the case's locale, 0,9 or 0.9.
INSTANTIATE_TEST_SUITE_P(
    Cases, Refusal,
    ::testing::Values(
        RefusalCase{"PointUnderComma", QLocale(QLocale::German, QLocale::Germany), "2.5",
                    "Not a frequency: type hertz in digits, with \",\" as the decimal separator "
                    "(for example 10000000,5)"},
        RefusalCase{"Letters", QLocale(QLocale::English, QLocale::UnitedStates), "ten MHz",
                    "Not a frequency: type hertz in digits, with \".\" as the decimal separator "
                    "(for example 10000000.5)"},
        RefusalCase{"BelowTheRange", QLocale(QLocale::German, QLocale::Germany), "0,5",
                    "Out of range: the frequency must be at least 0,9 Hz and below 1600000001 Hz"},
        RefusalCase{"AboveTheRange", QLocale(QLocale::English, QLocale::UnitedStates),
                    "1600000001",
                    "Out of range: the frequency must be at least 0.9 Hz and below 1600000001 Hz"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FrequencyBoxesTest, AfterASetOnTheSingleOutputModelOut2ShowsWhatTheDeviceHolds) {
  Start();
  Show("QTX00002");
  Type(form->Out1Freq, "12345678.5");
  form->FindFreq_Click();
  // Read straight after the Set, with no tick or reload between, so the Set itself must have
  // updated the box.
  const QString shown = form->Out2Freq->text();
  EXPECT_NE(shown, QStringLiteral("10000000"));
  // A load reads the device: it shows the same.
  Show("QTX00001");
  Show("QTX00002");
  EXPECT_EQ(form->Out2Freq->text(), shown);
  // Compares only the start, which leaves room for further decimals in what the device holds.
  EXPECT_TRUE(shown.startsWith(QStringLiteral("12345678.5"))) << shown.toStdString();
}

}  // namespace
}  // namespace qtx::testing
