// Setting the computer clock from GNSS time: the user's click on the time or its caption, then
// the NAV-PVT frames that act on it, checked on the recording system clock and the borders.
#include <QCoreApplication>
#include <QLabel>
#include <QLocale>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <vector>

#include "gnss/event_probe.h"
#include "gnss/nav_frame_builders.h"
#include "support/window_fixture.h"

namespace qtx::testing {
namespace {

using frames::Feed;
using frames::NavPvtFrame;
using frames::Pvt;

bool HasBorder(const QLabel* label) { return label->frameShape() == QFrame::Box; }

class ClockRequest : public WindowTest {
 protected:
  void SetUp() override {
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    AddDevice();
    StartWindow();
    form->Timer->stop();
    // The labels take clicks only while a device is ready.
    ASSERT_TRUE(form->UTC->isEnabled());
    ASSERT_TRUE(form->Label13->isEnabled());
  }

  void Click(QLabel* label) { QTest::mouseClick(label, Qt::LeftButton); }

  const std::vector<SystemTime>& Requests() const { return sim.systemClock.Requests(); }
};

TEST_F(ClockRequest, ClickOnTheTimeThenAValidSolutionSetsTheClockToItsTime) {
  State().LastResult = 4321;
  Click(form->UTC);
  EXPECT_EQ(State().SetClockRequested, kSet);
  EXPECT_TRUE(HasBorder(form->UTC));
  EXPECT_FALSE(HasBorder(form->Label13));
  EXPECT_TRUE(Requests().empty());

  Feed(*form, NavPvtFrame(Pvt{.year = 2024, .month = 3, .day = 7, .hour = 9, .min = 5, .sec = 2,
                              .valid = 0x37, .nano = 123456789}));

  ASSERT_EQ(Requests().size(), 1u);
  const SystemTime& r = Requests()[0];
  EXPECT_EQ(r.wYear, 2024);
  EXPECT_EQ(r.wMonth, 3);
  EXPECT_EQ(r.wDayOfWeek, 0);
  EXPECT_EQ(r.wDay, 7);
  EXPECT_EQ(r.wHour, 9);
  EXPECT_EQ(r.wMinute, 5);
  EXPECT_EQ(r.wSecond, 2);
  EXPECT_EQ(r.wMilliseconds, 123);
  EXPECT_EQ(sim.systemClock.Accepted().size(), 1u);
  EXPECT_FALSE(HasBorder(form->UTC));
  EXPECT_FALSE(HasBorder(form->Label13));
  EXPECT_EQ(State().SetClockRequested, kSet);
  EXPECT_EQ(State().LastResult, 4321);  // the clock's answer is not a device result
  EXPECT_EQ(form->UTC->text(), QStringLiteral(" 2024.03.07 09:05:02"));
}

TEST_F(ClockRequest, ClickOnTheCaptionWorksTheSameWithItsOwnBorder) {
  Click(form->Label13);
  EXPECT_EQ(State().SetClockRequested, kSet);
  EXPECT_TRUE(HasBorder(form->Label13));
  EXPECT_FALSE(HasBorder(form->UTC));

  Feed(*form, NavPvtFrame(Pvt{}));
  ASSERT_EQ(Requests().size(), 1u);
  EXPECT_EQ(Requests()[0].wSecond, 2);
  EXPECT_FALSE(HasBorder(form->Label13));
}

TEST_F(ClockRequest, RequestWaitsWhileTheTimeIsNotValidAndFullyResolved) {
  Click(form->UTC);
  for (const uint8_t valid : {0x00, 0x03, 0x05, 0x06, 0x33, 0xF8}) {
    SCOPED_TRACE(::testing::Message() << "valid 0x" << std::hex << int{valid});
    Feed(*form, NavPvtFrame(Pvt{.valid = valid}));
    EXPECT_TRUE(Requests().empty());
    EXPECT_TRUE(HasBorder(form->UTC));
    EXPECT_EQ(form->UTC->text(), QStringLiteral(" Unknown"));
    EXPECT_EQ(State().SetClockRequested, kSet);
  }
  Feed(*form, NavPvtFrame(Pvt{.valid = 0x07}));
  EXPECT_EQ(Requests().size(), 1u);
  EXPECT_FALSE(HasBorder(form->UTC));
}

TEST_F(ClockRequest, EveryLaterValidSolutionSetsTheClockAgain) {
  Click(form->UTC);
  Feed(*form, NavPvtFrame(Pvt{.sec = 2}));
  Feed(*form, NavPvtFrame(Pvt{.sec = 3, .valid = 0x03}));
  Feed(*form, NavPvtFrame(Pvt{.sec = 4}));
  Feed(*form, NavPvtFrame(Pvt{.sec = 5}));
  ASSERT_EQ(Requests().size(), 3u);
  EXPECT_EQ(Requests()[0].wSecond, 2);
  EXPECT_EQ(Requests()[1].wSecond, 4);
  EXPECT_EQ(Requests()[2].wSecond, 5);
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
      {"RoundsToAWholeSecond", 999600000, 1000, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::size_t accepted = sim.systemClock.Accepted().size();
    Click(form->UTC);
    Feed(*form, NavPvtFrame(Pvt{.nano = c.nano}));
    ASSERT_FALSE(Requests().empty());
    EXPECT_EQ(Requests().back().wMilliseconds, c.ms);
    EXPECT_EQ(sim.systemClock.Accepted().size(), accepted + (c.accepted ? 1 : 0));
    // A refused record still takes the border away: a qualifying message arrived.
    EXPECT_FALSE(HasBorder(form->UTC));
  }
}

TEST_F(ClockRequest, ClockThatRefusesIsTriedAgainWithTheNextSolution) {
  sim.systemClock.SetRefuseAll(true);
  Click(form->UTC);
  Feed(*form, NavPvtFrame(Pvt{.sec = 2}));
  EXPECT_EQ(Requests().size(), 1u);
  EXPECT_TRUE(sim.systemClock.Accepted().empty());
  EXPECT_FALSE(HasBorder(form->UTC));
  EXPECT_EQ(form->UTC->text(), QStringLiteral(" 2024.03.07 09:05:02"));

  sim.systemClock.SetRefuseAll(false);
  Feed(*form, NavPvtFrame(Pvt{.sec = 3}));
  ASSERT_EQ(sim.systemClock.Accepted().size(), 1u);
  EXPECT_EQ(sim.systemClock.Accepted()[0].wSecond, 3);
}

TEST_F(ClockRequest, WithoutAClickNoSolutionTouchesTheClock) {
  for (const uint8_t valid : {0x37, 0x07, 0x03, 0x00}) {
    Feed(*form, NavPvtFrame(Pvt{.valid = valid}));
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
  ProbeEachPass(form.get(), 1, [&] {
    requestsSeen.push_back(Requests().size());
    utcSeen.push_back(form->UTC->text());
  });
  Feed(*form, NavPvtFrame(Pvt{}));
  ASSERT_EQ(requestsSeen.size(), 1u);
  EXPECT_EQ(requestsSeen[0], 1u);
  EXPECT_EQ(utcSeen[0], QString());
}

TEST_F(ClockRequest, ClickDuringASolutionTakesEffectWithTheNextOne) {
  // The click arrives while the window handles a message: after the position, before the time.
  ProbeEachPass(form.get(), 1, [&] { Click(form->Label13); });
  Feed(*form, NavPvtFrame(Pvt{.sec = 2}));
  EXPECT_TRUE(Requests().empty());
  EXPECT_TRUE(HasBorder(form->Label13));
  EXPECT_EQ(State().SetClockRequested, kSet);

  Feed(*form, NavPvtFrame(Pvt{.sec = 3}));
  ASSERT_EQ(Requests().size(), 1u);
  EXPECT_EQ(Requests()[0].wSecond, 3);
  EXPECT_FALSE(HasBorder(form->Label13));
}

TEST_F(ClockRequest, TheSimulatedReceiverSetsTheClockToTheTimeItShows) {
  Click(form->UTC);
  // Rate 10 at one solution a second: a fixed NAV-PVT arrives within the first half minute.
  for (int i = 0; i < 3000 && Requests().empty(); ++i) Tick();
  ASSERT_EQ(Requests().size(), 1u);
  const SystemTime& r = Requests()[0];
  const QString shown = QStringLiteral(" %1.%2.%3 %4:%5:%6")
                            .arg(r.wYear)
                            .arg(r.wMonth, 2, 10, QLatin1Char('0'))
                            .arg(r.wDay, 2, 10, QLatin1Char('0'))
                            .arg(r.wHour, 2, 10, QLatin1Char('0'))
                            .arg(r.wMinute, 2, 10, QLatin1Char('0'))
                            .arg(r.wSecond, 2, 10, QLatin1Char('0'));
  EXPECT_EQ(form->UTC->text(), shown);
  EXPECT_EQ(r.wYear, 2024);
  EXPECT_EQ(r.wMonth, 3);
  EXPECT_EQ(r.wDay, 7);
  EXPECT_LT(r.wMilliseconds, 1000);
  EXPECT_FALSE(HasBorder(form->UTC));
  EXPECT_EQ(form->GPSposition->text(), QStringLiteral(" 51.477816, -0.001467, 46"));
}

}  // namespace
}  // namespace qtx::testing
