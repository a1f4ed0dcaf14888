// Setting the computer clock from GNSS time: the user's click on the time or its caption, then
// the NAV-PVT frames that act on it, checked on the recording system clock, the borders and the
// message that tells why the clock was not set.
#include <QCoreApplication>
#include <QLabel>
#include <QLocale>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <vector>

#include "utc_time.h"
#include "gnss/event_probe.h"
#include "gnss/receiver_time_check.h"
#include "support/nav_frame_builders.h"
#include "support/system_time_matcher.h"
#include "support/window_fixture.h"

namespace qtx::testing {
namespace {

using frames::Feed;
using frames::NavPvtFrame;
using frames::Pvt;

// The box frame is the window's sign that a clock request is armed, so the tests read it next to
// SetClockRequested to see that picture and state agree.
bool HasBorder(const QLabel* label) { return label->frameShape() == QFrame::Box; }

// A year the receiver can mean: after this program was built, well within 1024 weeks of it.
const uint16_t kYear = static_cast<uint16_t>(BuildDate().wYear + 1);

// The default solution of the frame builders, moved to that year.
Pvt At(Pvt pvt) {
  // Overwrites only the year, so fields a test names, such as .sec or .valid, pass through. A test
  // that needs another year must build its Pvt without this helper, as the rollover test does.
  pvt.year = kYear;
  return pvt;
}

// The text the time label must hold for a default solution in kYear, with its leading space. The
// second is padded to two digits, so 2 becomes "02"; the rest of the date and time is fixed and
// must match the frame builders' defaults.
QString Shown(int sec = 2) {
  return QStringLiteral(" %1.03.07 09:05:%2").arg(kYear).arg(sec, 2, 10, QLatin1Char('0'));
}

// Each test starts with a ready device, a running window and no request armed. A test then clicks,
// feeds NAV-PVT frames by hand and compares the recorded clock calls with the window's state.
class ClockRequest : public WindowTest {
 protected:
  void SetUp() override {
    // The default locale is process-wide, so it is fixed here to keep the tests independent of the
    // machine's settings.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    AddDevice();
    StartWindow();
    // With the timer stopped, no timer pass runs between a test's steps, and the counts of calls
    // and messages depend on the fed frames alone.
    form->Timer->stop();
    // The labels take clicks only while a device is ready.
    ASSERT_TRUE(form->UTC->isEnabled());
    // A fatal failure in SetUp keeps the test body from running, so no test goes on to click a
    // label that ignores it.
    ASSERT_TRUE(form->Label13->isEnabled());
  }

  // Press and release are delivered before this returns, so a test can check the request and the
  // borders on its next line. Clicking is a toggle: it arms a withdrawn request and withdraws an
  // armed one.
  void Click(QLabel* label) { QTest::mouseClick(label, Qt::LeftButton); }

  // Lists each call made to the clock, refused ones included; Accepted() holds only those that
  // were taken. The reference shows later calls too, so it need not be fetched again.
  const std::vector<SystemTime>& Requests() const { return sim.systemClock.Requests(); }
};

TEST_F(ClockRequest, ClickOnTheTimeThenAValidSolutionSetsTheClockToItsTime) {
  // A marker value that the check at the end must find unchanged after the clock has answered.
  State().LastResult = 4321;
  Click(form->UTC);
  EXPECT_EQ(State().SetClockRequested, kSet);
  EXPECT_TRUE(HasBorder(form->UTC));
  EXPECT_FALSE(HasBorder(form->Label13));
  // The click alone calls nothing: it only arms the request, and the next usable solution makes
  // the call.
  EXPECT_TRUE(Requests().empty());

  Feed(*form, NavPvtFrame(Pvt{.year = kYear, .month = 3, .day = 7, .hour = 9, .min = 5, .sec = 2,
                              .valid = 0x37, .nano = 123456789}));

  ASSERT_EQ(Requests().size(), 1u);
  // The first call after a click may let the desktop ask the user for permission, which is what
  // true means here.
  EXPECT_EQ(sim.systemClock.Interactive(), std::vector<bool>{true});
  const SystemTime& r = Requests()[0];
  EXPECT_THAT(r, SystemTimeIs(SystemTime{kYear, 3, 0, 7, 9, 5, 2, 123}));
  EXPECT_EQ(sim.systemClock.Accepted().size(), 1u);
  // The request holds, and the border shows it.
  EXPECT_TRUE(HasBorder(form->UTC));
  EXPECT_FALSE(HasBorder(form->Label13));
  EXPECT_EQ(form->UTC->toolTip(), QStringLiteral("Your computer clock is set from GPS at every fix "
                                                 "while this is framed; click again to stop"));
  EXPECT_EQ(State().SetClockRequested, kSet);
  EXPECT_EQ(State().LastResult, 4321);  // the clock's answer is not a device result
  EXPECT_EQ(form->UTC->text(), Shown());
  EXPECT_TRUE(sim.messages.Boxes().empty());
}

// Both labels arm the same request, but the border goes on the one that was clicked.
TEST_F(ClockRequest, ClickOnTheCaptionWorksTheSameWithItsOwnBorder) {
  Click(form->Label13);
  EXPECT_EQ(State().SetClockRequested, kSet);
  EXPECT_TRUE(HasBorder(form->Label13));
  EXPECT_FALSE(HasBorder(form->UTC));

  Feed(*form, NavPvtFrame(At(Pvt{})));
  ASSERT_EQ(Requests().size(), 1u);
  EXPECT_EQ(Requests()[0].wSecond, 2);
  EXPECT_TRUE(HasBorder(form->Label13));
}

TEST_F(ClockRequest, RequestWaitsWhileTheTimeIsNotValidAndFullyResolved) {
  Click(form->UTC);
  // A solution counts only with the three lowest bits of valid all set. 0x03 and 0x33 lack bit 2,
  // 0x05 lacks bit 1, 0x06 lacks bit 0, and 0xF8 has none of the three although its higher bits
  // are set.
  for (const uint8_t valid : {0x00, 0x03, 0x05, 0x06, 0x33, 0xF8}) {
    SCOPED_TRACE(::testing::Message() << "valid 0x" << std::hex << int{valid});
    Feed(*form, NavPvtFrame(At(Pvt{.valid = valid})));
    EXPECT_TRUE(Requests().empty());
    EXPECT_TRUE(HasBorder(form->UTC));
    EXPECT_EQ(form->UTC->text(), QStringLiteral(" Unknown"));
    EXPECT_EQ(State().SetClockRequested, kSet);
  }
  // 0x07 has just the three needed bits. No new click is made, so this also shows that the request
  // outlived the six unusable solutions.
  Feed(*form, NavPvtFrame(At(Pvt{.valid = 0x07})));
  EXPECT_EQ(Requests().size(), 1u);
  EXPECT_TRUE(HasBorder(form->UTC));
}

TEST_F(ClockRequest, EveryLaterValidSolutionSetsTheClockAgainWithoutAsking) {
  Click(form->UTC);
  Feed(*form, NavPvtFrame(At(Pvt{.sec = 2})));
  Feed(*form, NavPvtFrame(At(Pvt{.sec = 3, .valid = 0x03})));
  Feed(*form, NavPvtFrame(At(Pvt{.sec = 4})));
  Feed(*form, NavPvtFrame(At(Pvt{.sec = 5})));
  // Four solutions give three calls: the one at second 3 has valid 0x03 and is passed over, which
  // leaves seconds 2, 4 and 5.
  ASSERT_EQ(Requests().size(), 3u);
  EXPECT_EQ(Requests()[0].wSecond, 2);
  EXPECT_EQ(Requests()[1].wSecond, 4);
  EXPECT_EQ(Requests()[2].wSecond, 5);
  EXPECT_EQ(sim.systemClock.Interactive(), (std::vector<bool>{true, false, false}));

  // A second click withdraws the request; a third one lets the desktop ask once more.
  Click(form->Label13);
  // The request was armed on the time label and is withdrawn on the caption, so the two labels
  // toggle one shared state and both borders go.
  EXPECT_EQ(State().SetClockRequested, kClear);
  EXPECT_FALSE(HasBorder(form->UTC));
  EXPECT_FALSE(HasBorder(form->Label13));
  EXPECT_EQ(form->UTC->toolTip(), QStringLiteral("Click to set your computer local time from GPS"));
  Feed(*form, NavPvtFrame(At(Pvt{.sec = 6})));
  EXPECT_EQ(Requests().size(), 3u);
  Click(form->Label13);
  EXPECT_TRUE(HasBorder(form->Label13));
  Feed(*form, NavPvtFrame(At(Pvt{.sec = 6})));
  // The fourth call is the first after the new click, so it may ask again although earlier calls
  // had been accepted.
  EXPECT_EQ(sim.systemClock.Interactive(), (std::vector<bool>{true, false, false, true}));
  Feed(*form, NavPvtFrame(At(Pvt{.sec = 7})));
  EXPECT_EQ(sim.systemClock.Interactive().back(), false);
}

TEST_F(ClockRequest, OneCallAtATimeAndTheBorderStaysUntilItIsAnswered) {
  // Keeps the clock from answering until AnswerHeld, which stands for a user who has not yet dealt
  // with the password prompt.
  sim.systemClock.SetHoldAnswers(true);
  Click(form->UTC);
  Feed(*form, NavPvtFrame(At(Pvt{.sec = 2})));
  // The desktop is asking the user; later solutions pass without a second call.
  Feed(*form, NavPvtFrame(At(Pvt{.sec = 3})));
  Feed(*form, NavPvtFrame(At(Pvt{.sec = 4})));
  // The solutions at seconds 3 and 4 are dropped, not queued; a queued one would later set the
  // clock to a time already past.
  EXPECT_EQ(Requests().size(), 1u);
  EXPECT_TRUE(HasBorder(form->UTC));

  sim.systemClock.AnswerHeld({ClockOutcome::Set, {}});
  EXPECT_TRUE(HasBorder(form->UTC));
  EXPECT_EQ(State().SetClockRequested, kSet);
  // From here the clock answers at once again, so the next solution is a complete call of its own.
  sim.systemClock.SetHoldAnswers(false);
  Feed(*form, NavPvtFrame(At(Pvt{.sec = 5})));
  ASSERT_EQ(Requests().size(), 2u);
  // The second call carries second 5 from the newest solution, and it may not ask, since the first
  // call was accepted.
  EXPECT_EQ(Requests()[1].wSecond, 5);
  EXPECT_EQ(sim.systemClock.Interactive(), (std::vector<bool>{true, false}));
}

TEST_F(ClockRequest, MillisecondsAreTheRoundedFractionOfTheSecond) {
  struct Case {
    const char* name;
    int32_t nano;
    uint16_t ms;
    bool accepted;
  };
  const Case cases[] = {
      {"NegativeCountsAsZero", -2000000, 0, true},
      {"Truncated", 123456789, 123, true},
      {"HalfDownToEven", 2500000, 2, true},
      {"HalfUpToEven", 1500000, 2, true},
      {"JustBelowTheNextSecond", 999499999, 999, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The lists grow from row to row, so each row is measured against the count taken before it.
    const std::size_t accepted = sim.systemClock.Accepted().size();
    // A click on an armed request would withdraw it, and the request holds after a successful set.
    // In practice only the first row clicks.
    if (State().SetClockRequested != kSet) Click(form->UTC);
    Feed(*form, NavPvtFrame(At(Pvt{.nano = c.nano})));
    ASSERT_FALSE(Requests().empty());
    EXPECT_EQ(Requests().back().wMilliseconds, c.ms);
    EXPECT_EQ(sim.systemClock.Accepted().size(), accepted + (c.accepted ? 1 : 0));
    EXPECT_TRUE(HasBorder(form->UTC));
  }
}

// 999.6 ms rounds to 1000, which is no valid millisecond value. Such a solution is skipped without
// a call or a message and the request stays armed, unlike a refusal, which withdraws it.
TEST_F(ClockRequest, TimeThatRoundsToAWholeSecondWaitsForTheNextSolution) {
  Click(form->UTC);
  Feed(*form, NavPvtFrame(At(Pvt{.sec = 2, .nano = 999600000})));
  EXPECT_TRUE(Requests().empty());
  EXPECT_TRUE(HasBorder(form->UTC));
  EXPECT_TRUE(sim.messages.Boxes().empty());
  Feed(*form, NavPvtFrame(At(Pvt{.sec = 3})));
  ASSERT_EQ(Requests().size(), 1u);
  EXPECT_EQ(Requests()[0].wSecond, 3);
  EXPECT_TRUE(HasBorder(form->UTC));
}

// Each outcome must lead to its own explanation. The rows share one window, and each relies on the
// refusal before it having withdrawn the request, so that its click arms and does not disarm.
TEST_F(ClockRequest, RefusalWithdrawsTheRequestAndSaysWhyOnce) {
  struct Case {
    const char* name;
    ClockOutcome outcome;
    const char* reason;  // words the message must hold
  };
  const Case cases[] = {
      {"AuthorizationLapsed", ClockOutcome::AuthorizationRequired, "would have to ask"},
      {"CancelledOrNotAllowed", ClockOutcome::NotAuthorized, "password prompt was cancelled"},
      {"AutomaticSync", ClockOutcome::AutomaticSyncEnabled, "automatic time synchronization is on"},
      {"NoServiceNoRight", ClockOutcome::NoServiceNoRight, "no time service"},
      {"NoBus", ClockOutcome::BusUnreachable, "system bus cannot be reached"},
      {"Other", ClockOutcome::Failed, "refused by the recording clock"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::size_t before = sim.messages.Boxes().size();
    const std::size_t calls = Requests().size();
    // Set before the click, so the first solution that follows is already answered with this row's
    // outcome.
    sim.systemClock.SetRefuseAll(true, c.outcome);
    Click(form->UTC);
    Feed(*form, NavPvtFrame(At(Pvt{.sec = 2})));
    EXPECT_EQ(Requests().size(), calls + 1);
    EXPECT_EQ(State().SetClockRequested, kClear);
    EXPECT_FALSE(HasBorder(form->UTC));
    ASSERT_EQ(sim.messages.Boxes().size(), before + 1);
    const auto& box = sim.messages.Boxes().back();
    EXPECT_EQ(box.title, QStringLiteral("Computer clock not set"));
    EXPECT_TRUE(box.text.contains(QString::fromUtf8(c.reason))) << box.text.toStdString();
    EXPECT_TRUE(box.text.contains(QStringLiteral("let chrony follow the receiver through gpsd")));
    EXPECT_EQ(box.parent, form.get());
    // The refusal concerns only the computer clock; the window still shows the receiver's time.
    EXPECT_EQ(form->UTC->text(), Shown());

    // Withdrawn: later solutions neither call nor tell again.
    Feed(*form, NavPvtFrame(At(Pvt{.sec = 3})));
    Feed(*form, NavPvtFrame(At(Pvt{.sec = 4})));
    EXPECT_EQ(Requests().size(), calls + 1);
    EXPECT_EQ(sim.messages.Boxes().size(), before + 1);
  }
  // A click after a refusal tries again, and asks again.
  sim.systemClock.SetRefuseAll(false);
  Click(form->UTC);
  Feed(*form, NavPvtFrame(At(Pvt{.sec = 5})));
  // One accepted call in total: the six refused ones above are in Requests() but not here.
  EXPECT_EQ(sim.systemClock.Accepted().size(), 1u);
  EXPECT_EQ(sim.systemClock.Interactive().back(), true);
}

TEST_F(ClockRequest, DateOffByAWeekRolloverIsRefusedAndNeverReachesTheClock) {
  // 1024 weeks are 19.6 years: one such date lies before the build, the other long after it.
  const uint16_t built = BuildDate().wYear;
  // These are kYear minus 20 and kYear plus 20, about one rollover to either side of a plausible
  // date.
  for (const uint16_t year : {static_cast<uint16_t>(built - 19), static_cast<uint16_t>(built + 21)}) {
    SCOPED_TRACE(year);
    const std::size_t before = sim.messages.Boxes().size();
    Click(form->UTC);
    // Built without At, which would put kYear back in. The month, day and time are the builder's
    // defaults, and the message below must quote them.
    Feed(*form, NavPvtFrame(Pvt{.year = year, .valid = 0x37}));
    // The date is checked before the clock is called, so the clock records nothing, yet the user
    // still gets a message and the request is withdrawn as after a refusal.
    EXPECT_TRUE(Requests().empty());
    EXPECT_EQ(State().SetClockRequested, kClear);
    EXPECT_FALSE(HasBorder(form->UTC));
    ASSERT_EQ(sim.messages.Boxes().size(), before + 1);
    const QString text = sim.messages.Boxes().back().text;
    EXPECT_TRUE(text.contains(QStringLiteral("%1-03-07 09:05:02 UTC").arg(year)))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("week-number rollover")));
  }
}

TEST_F(ClockRequest, ASecondClickWithdrawsTheRequestAlsoWhileACallIsUnderWay) {
  sim.systemClock.SetHoldAnswers(true);
  Click(form->UTC);
  Feed(*form, NavPvtFrame(At(Pvt{.sec = 2})));
  ASSERT_EQ(Requests().size(), 1u);
  Click(form->UTC);
  // The call itself cannot be taken back, so only the request and the border change; the answer is
  // still to come.
  EXPECT_EQ(State().SetClockRequested, kClear);
  EXPECT_FALSE(HasBorder(form->UTC));
  // The late answer, even a refusal, neither arms the request again nor tells anything.
  sim.systemClock.AnswerHeld({ClockOutcome::NotAuthorized, {}});
  // The same outcome brings up a message when the request is still armed, as the refusal test
  // shows. Here the user has already given up the request, so there is nothing to report.
  EXPECT_TRUE(sim.messages.Boxes().empty());
  EXPECT_FALSE(HasBorder(form->UTC));
  sim.systemClock.SetHoldAnswers(false);
  Feed(*form, NavPvtFrame(At(Pvt{.sec = 3})));
  EXPECT_EQ(Requests().size(), 1u);
}

// Includes 0x37 and 0x07, which do set the clock once a request is armed, so the missing click is
// the only thing that holds the call back.
TEST_F(ClockRequest, WithoutAClickNoSolutionTouchesTheClock) {
  for (const uint8_t valid : {0x37, 0x07, 0x03, 0x00}) {
    Feed(*form, NavPvtFrame(At(Pvt{.valid = valid})));
  }
  EXPECT_TRUE(Requests().empty());
  EXPECT_EQ(State().SetClockRequested, kClear);
  EXPECT_FALSE(HasBorder(form->UTC));
  EXPECT_FALSE(HasBorder(form->Label13));
}

TEST_F(ClockRequest, ClockIsSetBeforeTheNewTimeIsShown) {
  Click(form->UTC);
  std::vector<std::size_t> requestsSeen;
  std::vector<QString> utcSeen;
  // The probe is queued before the frame is fed and runs when the window lets events through in
  // the middle of handling it. It notes how far the work has come at that point.
  ProbeEachPass(form.get(), 1, [&] {
    requestsSeen.push_back(Requests().size());
    utcSeen.push_back(form->UTC->text());
  });
  Feed(*form, NavPvtFrame(At(Pvt{})));
  ASSERT_EQ(requestsSeen.size(), 1u);
  EXPECT_EQ(requestsSeen[0], 1u);
  // At the pass where the call is already recorded, the time label is still empty, which fixes the
  // order: clock first, text after. Showing the time first would delay the call.
  EXPECT_EQ(utcSeen[0], QString());
}

TEST_F(ClockRequest, ClickDuringASolutionTakesEffectWithTheNextOne) {
  // The click arrives while the window handles a message: after the position, before the time.
  ProbeEachPass(form.get(), 1, [&] { Click(form->Label13); });
  Feed(*form, NavPvtFrame(At(Pvt{.sec = 2})));
  // By the time this pass runs, the clock step of the current message is over, as the test above
  // shows. The click therefore arms the request too late for second 2, and second 3 is the first
  // to act on it.
  EXPECT_TRUE(Requests().empty());
  EXPECT_TRUE(HasBorder(form->Label13));
  EXPECT_EQ(State().SetClockRequested, kSet);

  Feed(*form, NavPvtFrame(At(Pvt{.sec = 3})));
  ASSERT_EQ(Requests().size(), 1u);
  EXPECT_EQ(Requests()[0].wSecond, 3);
  EXPECT_TRUE(HasBorder(form->Label13));
}

// Here the frames come from the simulated receiver through the window's own polling and not from
// Feed, so the whole path from device to clock is covered.
class ClockFromSimulatedReceiver : public WindowTest {};

TEST_F(ClockFromSimulatedReceiver, SetsTheClockToTheTimeItShows) {
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  sim::ReceiverConfig receiver;
  // Simulated time starts at 09:05:00 on 7 March of kYear, so the date checks below hold for the
  // whole run.
  receiver.utcAtSimZeroMs = sim::UnixMsFromUtc({kYear, 3, 7, 9, 5, 0, 0});
  sim.bus.AddDevice(sim::DeviceIdentity::ForModel(family::kProductId7308, u"QTX00001", 0x0108),
                    receiver);
  StartWindow();
  // The window's timer is stopped and Tick() drives the passes instead, so the run does not depend
  // on real time.
  form->Timer->stop();
  QTest::mouseClick(form->UTC, Qt::LeftButton);
  // A live reference: the loop below sees the first call as soon as it is recorded and stops
  // there. The limit of 3000 passes ends the test if no call comes.
  const auto& requests = sim.systemClock.Requests();
  // Rate 10 at one solution a second: a fixed NAV-PVT arrives within the first half minute.
  for (int i = 0; i < 3000 && requests.empty(); ++i) Tick();
  ASSERT_EQ(requests.size(), 1u);
  const SystemTime& r = requests[0];
  // The expected text is built from the record the clock received, not from a fixed time. The
  // label and the clock must therefore agree on the same solution, whichever one came first.
  const QString shown = QStringLiteral(" %1.%2.%3 %4:%5:%6")
                            .arg(r.wYear)
                            .arg(r.wMonth, 2, 10, QLatin1Char('0'))
                            .arg(r.wDay, 2, 10, QLatin1Char('0'))
                            .arg(r.wHour, 2, 10, QLatin1Char('0'))
                            .arg(r.wMinute, 2, 10, QLatin1Char('0'))
                            .arg(r.wSecond, 2, 10, QLatin1Char('0'));
  EXPECT_EQ(form->UTC->text(), shown);
  EXPECT_EQ(r.wYear, kYear);
  EXPECT_EQ(r.wMonth, 3);
  EXPECT_EQ(r.wDay, 7);
  EXPECT_LT(r.wMilliseconds, 1000);
  EXPECT_TRUE(HasBorder(form->UTC));
  EXPECT_EQ(form->GPSposition->text(), QStringLiteral(" 51.477816, -0.001467, 46"));
}

}  // namespace
}  // namespace qtx::testing
