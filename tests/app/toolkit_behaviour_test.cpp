// The control-toolkit behaviour the procedures rely on, on the real widgets of the window.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QWindow>
#include <gtest/gtest.h>

#include "support/testable_form.h"
#include "support/window_fixture.h"

namespace qtx::testing {
namespace {

// Pins down how the window's widgets signal changes, keep selections, limit input and show text,
// because the window's procedures depend on it. The tests on this fixture use a form built on an
// empty Platform without running Form_Load, so they see it as constructed. The click test needs
// the simulated browser and therefore builds on WindowTest.
class Toolkit : public ::testing::Test {
 protected:
  Platform noPlatform;
  TestableForm form{noPlatform};
};

TEST_F(Toolkit, ProgramValueChangeOfADisabledBoxRunsItsHandlingBeforeReturning) {
  QCheckBox* box = form.FLL;
  // The case is about a disabled box; were it enabled, the test would pass without showing
  // anything.
  ASSERT_FALSE(box->isEnabled());
  int runs = 0;
  QObject::connect(box, &QCheckBox::toggled, [&] { ++runs; });
  TestableForm::SetValue(box, 1);
  // No event loop has run since SetValue, so the handler must have been called directly inside it.
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(TestableForm::Value(box), 1);
  TestableForm::SetValue(box, 1);  // the value it already has: nothing runs
  EXPECT_EQ(runs, 1);
  TestableForm::SetValue(box, 0);
  EXPECT_EQ(runs, 2);
}

TEST_F(Toolkit, UserClickOnADisabledBoxDoesNothing) {
  form.show();
  QCheckBox* box = form.PPS;
  ASSERT_FALSE(box->isEnabled());
  QTest::mouseClick(box, Qt::LeftButton);
  EXPECT_FALSE(box->isChecked());
  box->setEnabled(true);
  // The same click now works, which shows that the disabled state blocked it before. It aims at
  // the indicator, as the centre of the box may lie beside its caption.
  QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(5, box->height() / 2));
  EXPECT_TRUE(box->isChecked());
}

TEST_F(Toolkit, RefilledListHasNoSelectionUntilTheProgramSelects) {
  QComboBox* list = form.dynmodel;
  QSignalSpy changes(list, &QComboBox::currentIndexChanged);
  TestableForm::ListAddItem(list, QStringLiteral("Stationary"));
  TestableForm::ListAddItem(list, QStringLiteral("Portable"));
  // A plain QComboBox selects the first entry added to an empty list; ListAddItem must leave none
  // selected, and without a change signal.
  EXPECT_EQ(list->currentIndex(), -1);
  EXPECT_EQ(changes.count(), 0);

  TestableForm::ListSelect(list, 1);
  EXPECT_EQ(changes.count(), 1);
  TestableForm::ListSelect(list, 1);  // no change of selection, no handling
  EXPECT_EQ(changes.count(), 1);

  TestableForm::ListClear(list);
  EXPECT_EQ(list->count(), 0);
  // Clearing drops the selection silently, so a refill does not run the selection's handling.
  EXPECT_EQ(changes.count(), 1);
  // Selecting the same entry after a refill is a change again.
  TestableForm::ListAddItem(list, QStringLiteral("Stationary"));
  TestableForm::ListAddItem(list, QStringLiteral("Portable"));
  TestableForm::ListSelect(list, 1);
  // One change came before the clearing and one after it. Had index 1 survived the refill, the
  // second selection would have been no change.
  EXPECT_EQ(changes.count(), 2);
}

TEST_F(Toolkit, AddingToAListKeepsAnExistingSelection) {
  QComboBox* list = form.SerNo;
  TestableForm::ListAddItem(list, QStringLiteral("A"));
  TestableForm::ListSelect(list, 0);
  TestableForm::ListAddItem(list, QStringLiteral("B"));
  // The counterpart to the empty list: with an entry selected, adding must not reset the index to
  // -1.
  EXPECT_EQ(list->currentIndex(), 0);
  EXPECT_EQ(list->currentText(), QStringLiteral("A"));
}

TEST_F(Toolkit, LabelsShowOutsideTextAsPlainText) {
  for (QLabel* label : {form.lblManuf, form.lblProduct, form.lblSerialNumber, form.UTC,
                        form.GPSposition, form.Status, form.lblVersion}) {
    // Qt's default format guesses whether a text is rich text, so markup in a string sent by a
    // device would be rendered instead of shown as it is.
    EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->objectName().toStdString();
  }
}

TEST_F(Toolkit, StatusIsOpaqueWithItsColouredBackgroundAndValueLabelsAreTransparent) {
  EXPECT_TRUE(form.Status->autoFillBackground());
  EXPECT_EQ(form.Status->palette().color(QPalette::Window), QColor(255, 128, 128));
  for (QLabel* label : {form.UTC, form.GPSposition, form.lblManuf, form.lblProduct,
                        form.lblVersion, form.lblSerialNumber}) {
    EXPECT_FALSE(label->autoFillBackground()) << label->objectName().toStdString();
  }
}

TEST_F(Toolkit, TextBoxesTakeFifteenTypedCentredCharacters) {
  form.show();
  for (QLineEdit* box : {form.Out1Freq, form.Out2Freq}) {
    EXPECT_TRUE(box->alignment() & Qt::AlignHCenter);
    EXPECT_EQ(box->text(), QStringLiteral("1000000000"));
    // Emptied first, because the ten characters already there would count towards the limit.
    box->clear();
    QTest::keyClicks(box, QStringLiteral("12345678901234567890"));
    // Twenty keys are sent and the last five are dropped.
    EXPECT_EQ(box->text(), QStringLiteral("123456789012345"));
    // What the program puts there is shown whole, as a loaded frequency may need 16.
    box->setText(QStringLiteral("10000000.0710933"));
    // This text has 16 characters. A maximum length of 15 on a plain QLineEdit would also cut text
    // set by the program, here to 10000000.071093.
    EXPECT_EQ(box->text(), QStringLiteral("10000000.0710933"));
  }
}

class ToolkitClicks : public WindowTest {
 protected:
  // Where widget's centre lies in the shown window, for input that goes through the window.
  QPoint CentreOf(QWidget* widget) { return widget->mapTo(form.get(), widget->rect().center()); }
};

TEST_F(ToolkitClicks, ADoubleClickOnALabelOrTheLogoRunsItsClickOnce) {
  TestableForm& window = BuildWindow();
  window.show();
  // The clicks go to the native window and not to a widget, so it must be on screen before they
  // are sent.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  // Gives the click on GPSposition a position to open.
  State().Latitude = 51.5;
  State().Longitude = -0.1;
  State().PositionShown = kSet;

  QTest::mouseDClick(window.windowHandle(), Qt::LeftButton, {}, CentreOf(window.Image1));
  // The address count is cumulative, so it must rise by exactly one per gesture: 1, 2, then 3. A
  // double-click handled as two clicks would add two.
  EXPECT_EQ(sim.browser.Addresses().size(), 1u);
  QTest::mouseDClick(window.windowHandle(), Qt::LeftButton, {}, CentreOf(window.GPSposition));
  EXPECT_EQ(sim.browser.Addresses().size(), 2u);
  // A single click after the double-click is a click of its own.
  QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, CentreOf(window.Image1));
  EXPECT_EQ(sim.browser.Addresses().size(), 3u);
}

}  // namespace
}  // namespace qtx::testing
