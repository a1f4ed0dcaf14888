// The window by keyboard and wheel: the Tab order, the question before a factory reset, Enter in
// the frequency boxes, the clickable labels from the keyboard, and the wheel over the lists.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>
#include <string>
#include <vector>

#include "support/window_fixture.h"

namespace qtx::testing {
namespace {

// Drives the window with synthetic key, mouse and wheel events and judges them by the reports the
// simulated device received, by the focus and by the window's state. Tests that use Sent call
// SetUpWindow first: it attaches two devices, starts the window, stops the poll timer and marks
// how many reports had arrived by then, and Sent returns those after the mark. Key types into
// whichever widget has the focus, so a test places the focus before pressing. Questions and
// browser addresses end up in recorders inside sim, where the tests read them back.
class KeyboardAccess : public WindowTest {
 protected:
  // Two devices, so the serial list is shown; the window opens the last one listed. No system
  // selected, so every GNSS box can be ticked.
  void SetUpWindow() {
    AddDevice(family::kProductId7308, u"QTX00002");
    device = &AddDevice();
    device->Settings().gnssMask = 0x00;
    StartWindow();
    // With the poll timer stopped, no timed tick runs among the test's own events, so what Sent
    // returns can be put down to the input alone.
    form->Timer->stop();
    form->activateWindow();
    // QApplication::focusWidget() is null while no window of the application is active, and Key
    // needs a widget to type into.
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    // Taken last, so that any report sent during start-up falls before the mark.
    start = device->ReceivedReports().size();
  }

  void Key(Qt::Key key) { QTest::keyClick(QApplication::focusWidget(), key); }

  // Collected anew on each call, so the same test can see it empty before a key and filled after
  // it.
  std::vector<std::vector<uint8_t>> Sent() const { return ReportsSince(*device, start); }

  sim::SimDevice* device = nullptr;
  std::size_t start = 0;
};

TEST_F(KeyboardAccess, TabWalksTheControlsInTheOrderOfTheLayout) {
  SetUpWindow();
  form->SerNo->setFocus(Qt::TabFocusReason);
  std::vector<std::string> stops;
  // The name is noted before Tab is pressed, so entry 0 is the starting control. Entry 23 being
  // SerNo again shows that the chain closes after 23 different controls.
  for (int i = 0; i < 24; ++i) {
    stops.push_back(QApplication::focusWidget()->objectName().toStdString());
    Key(Qt::Key_Tab);
  }
  const std::vector<std::string> expected = {
      "SerNo",      "UTC",       "GPSposition", "Out1Freq",     "FindFreq",    "PPS",
      "NMEA",       "Out1power", "Out2Freq",    "FindFreq2",    "Out2power",   "OUT1EN",
      "FLL",        "PicSat",    "GNSS_GPS",    "GNSS_SBAS",    "GNSS_Galileo", "GNSS_BeiDou",
      "GNSS_GLONASS", "dynmodel", "Diagnostics", "Factory",     "Image1",      "SerNo"};
  EXPECT_EQ(stops, expected);
  // Tab also passes through both frequency boxes and every switch; leaving them must not send
  // their values.
  EXPECT_TRUE(Sent().empty());
}

TEST_F(KeyboardAccess, SpaceOnFactoryResetAsksFirstAndCancelSendsNothing) {
  SetUpWindow();
  // The answer must be in place before the key, because the question is asked and answered while
  // the key event is being handled.
  sim.messages.SetConfirmAnswer(false);
  form->Factory->setFocus(Qt::TabFocusReason);
  Key(Qt::Key_Space);
  ASSERT_EQ(sim.messages.Questions().size(), 1u);
  const auto& question = sim.messages.Questions()[0];
  EXPECT_EQ(question.title, QStringLiteral("Factory reset"));
  EXPECT_EQ(question.text,
            QStringLiteral("Reset QTX-7308 QTX00001 to its factory settings? Both output "
                           "frequencies and every switch return to their defaults."));
  EXPECT_EQ(question.extra, QStringLiteral("Reset"));
  EXPECT_EQ(question.parent, form.get());
  EXPECT_TRUE(Sent().empty());
  EXPECT_EQ(form->Out1Freq->text(), QStringLiteral("10000000"));  // the device's, untouched
}

TEST_F(KeyboardAccess, ConfirmedFactoryResetSendsTheResetsReports) {
  SetUpWindow();
  form->Factory->setFocus(Qt::TabFocusReason);
  // No answer is set here: the test relies on the recorder confirming by default.
  Key(Qt::Key_Space);
  ASSERT_EQ(sim.messages.Questions().size(), 1u);
  std::vector<int> codes;
  // Byte 0 of a report is the ID, 0, and byte 1 the command code.
  for (const auto& report : Sent()) codes.push_back(report[1]);
  // Low power off twice, both frequencies, FLL, 1PPS and NMEA off, then the GNSS boxes that
  // change (SBAS, Galileo, GLONASS ticked), the selection once more and the dynamic model.
  const std::vector<int> expectedStart = {13, 14, 6, 10, 11, 12};
  // Guards the range of six below; the reports after those are not compared.
  ASSERT_GE(codes.size(), expectedStart.size());
  EXPECT_EQ(std::vector<int>(codes.begin(), codes.begin() + 6), expectedStart);
  // Index 2 is command 6, output 1's frequency: 80 96 98 00 read little-endian is 0x00989680, or
  // 10 000 000 Hz.
  EXPECT_EQ(Sent()[2], Report({0x00, 0x06, 0x00, 0x00, 0x00, 0x00, 0x80, 0x96, 0x98, 0x00}));
}

TEST_F(KeyboardAccess, QuestionOfASingleOutputDeviceNamesItsOneFrequency) {
  // SetUpWindow is left out because it attaches two 7308 devices; the member device therefore
  // stays null, and Sent cannot be used here.
  AddDevice(family::kProductId7310, u"QTX10B2");
  StartWindow();
  form->Timer->stop();
  sim.messages.SetConfirmAnswer(false);
  form->Factory->click();
  ASSERT_EQ(sim.messages.Questions().size(), 1u);
  EXPECT_EQ(sim.messages.Questions()[0].text,
            QStringLiteral("Reset QTX-7310 QTX10B2 to its factory settings? The output frequency "
                           "and every switch return to their defaults."));
}

TEST_F(KeyboardAccess, EnterInTheOut2BoxSetsOut2) {
  SetUpWindow();
  form->Out2Freq->setFocus(Qt::TabFocusReason);
  form->Out2Freq->selectAll();
  QTest::keyClicks(form->Out2Freq, QStringLiteral("12345678"));
  // Typing alone sends nothing; the frequency goes out on Enter.
  EXPECT_TRUE(Sent().empty());
  QTest::keyClick(form->Out2Freq, Qt::Key_Return);
  ASSERT_EQ(Sent().size(), 1u);
  // Command 10: fraction word 0, then 12 345 678 Hz little-endian.
  EXPECT_EQ(Sent()[0], Report({0x00, 0x0A, 0x00, 0x00, 0x00, 0x00, 0x4E, 0x61, 0xBC, 0x00}));
  EXPECT_EQ(QApplication::focusWidget(), form->Out2Freq);
}

TEST_F(KeyboardAccess, EnterInTheOut1BoxStillSetsOut1) {
  SetUpWindow();
  form->Out1Freq->setFocus(Qt::TabFocusReason);
  form->Out1Freq->selectAll();
  QTest::keyClicks(form->Out1Freq, QStringLiteral("12345678"));
  // Qt::Key_Enter is the keypad's key and Qt::Key_Return the main one; this test and the one for
  // output 2 cover one each.
  QTest::keyClick(form->Out1Freq, Qt::Key_Enter);
  ASSERT_EQ(Sent().size(), 1u);
  EXPECT_EQ(Sent()[0], Report({0x00, 0x06, 0x00, 0x00, 0x00, 0x00, 0x4E, 0x61, 0xBC, 0x00}));
}

// One notch is 120 units. The minus sign makes positive steps turn the wheel down, which moves a
// combo box towards its later entries: Wheel(list, 1) takes index 3 to 4.
void Wheel(QWidget* widget, int steps) {
  const QPointF at(widget->width() / 2.0, widget->height() / 2.0);
  QWheelEvent wheel(at, widget->mapToGlobal(at), QPoint(), QPoint(0, -120 * steps), Qt::NoButton,
                    Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(widget, &wheel);
}

TEST_F(KeyboardAccess, WheelOverAnUnfocusedListChangesNothing) {
  SetUpWindow();
  form->Out1Freq->setFocus(Qt::TabFocusReason);
  const int model = form->dynmodel->currentIndex();
  const int serial = form->SerNo->currentIndex();
  Wheel(form->dynmodel, 1);
  Wheel(form->SerNo, 1);
  EXPECT_EQ(form->dynmodel->currentIndex(), model);
  EXPECT_EQ(form->SerNo->currentIndex(), serial);
  EXPECT_TRUE(Sent().empty());
  EXPECT_EQ(QApplication::focusWidget(), form->Out1Freq);  // the wheel takes no focus either
}

TEST_F(KeyboardAccess, WheelOverTheFocusedModelListChangesTheModel) {
  SetUpWindow();
  form->dynmodel->setFocus(Qt::TabFocusReason);
  const int model = form->dynmodel->currentIndex();
  Wheel(form->dynmodel, 1);
  // Needs an entry after the current one, since a combo box does not wrap round at its end.
  EXPECT_EQ(form->dynmodel->currentIndex(), model + 1);
  EXPECT_EQ(Sent().size(), 1u);
}

TEST_F(KeyboardAccess, ClickableLabelsRunTheirClickFromSpaceAndEnter) {
  SetUpWindow();
  form->UTC->setFocus(Qt::TabFocusReason);
  Key(Qt::Key_Space);
  // The click only raises a request flag; with no tick running, no report follows, which the last
  // check of this test confirms.
  EXPECT_EQ(State().SetClockRequested, kSet);
  EXPECT_EQ(form->UTC->frameShape(), QFrame::Box);

  form->Image1->setFocus(Qt::TabFocusReason);
  Key(Qt::Key_Return);
  ASSERT_EQ(sim.browser.Addresses().size(), 1u);
  EXPECT_EQ(sim.browser.Addresses()[0], family::kMakerSite);

  // The position is written straight into the state, because no tick runs to take one from the
  // receiver.
  State().PositionShown = kSet;
  State().Latitude = 48.8583701;
  State().Longitude = 2.2944813;
  form->GPSposition->setFocus(Qt::TabFocusReason);
  Key(Qt::Key_Enter);
  ASSERT_EQ(sim.browser.Addresses().size(), 2u);
  EXPECT_EQ(sim.browser.Addresses()[1],
            "https://www.google.com/maps/search/?api=1&query=48.8583701,2.2944813");
  EXPECT_TRUE(Sent().empty());
}

TEST_F(KeyboardAccess, FocusedLabelShowsAFocusFrame) {
  SetUpWindow();
  for (QLabel* label : {form->UTC, form->GPSposition, form->Image1}) {
    SCOPED_TRACE(label->objectName().toStdString());
    // Each round starts with the focus elsewhere, so the first picture is without a frame.
    form->Out1Freq->setFocus(Qt::TabFocusReason);
    const QImage without = label->grab().toImage();
    label->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(label->hasFocus());
    const QImage with = label->grab().toImage();
    EXPECT_NE(with, without);
    // The frame lies one pixel inside the edge, in the desktop's highlight colour.
    EXPECT_EQ(with.pixelColor(with.width() / 2, 1), label->palette().color(QPalette::Highlight));
  }
}

TEST_F(KeyboardAccess, MouseClickOnALabelLeavesTheFocusWhereItWas) {
  SetUpWindow();
  form->Out1Freq->setFocus(Qt::TabFocusReason);
  // These labels accept focus from Tab but not from a click, so the click acts and the box being
  // edited keeps the focus.
  QTest::mouseClick(form->UTC, Qt::LeftButton);
  EXPECT_EQ(State().SetClockRequested, kSet);
  EXPECT_EQ(QApplication::focusWidget(), form->Out1Freq);
}

}  // namespace
}  // namespace qtx::testing
