// The window setting the computer clock through the real Linux clock, against a recording time
// service on a private bus: which calls the service gets, and what the user is told.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLocale>
#include <QTest>
#include <QTimer>
#include <memory>
#include <optional>
#include <vector>

#include "linux_system_clock.h"
#include "gnss/receiver_time_check.h"
#include "support/nav_frame_builders.h"
#include "support/private_bus.h"
#include "support/recording_direct_clock.h"
#include "support/recording_time_service.h"
#include "support/window_fixture.h"

namespace qtx::testing {
namespace {

using frames::Feed;
using frames::NavPvtFrame;
using frames::Pvt;

// Only an upper limit: the wait ends as soon as the answer is in, so a passing test does not take
// this long.
constexpr int kAnswerWaitMs = 10'000;
// One year after the build, so the date passes the window's rollover check, which refuses years
// about 20 away from it.
const uint16_t kYear = static_cast<uint16_t>(BuildDate().wYear + 1);

bool HasBorder(const QLabel* label) { return label->frameShape() == QFrame::Box; }

// Joins the simulated device and message boxes to the real LinuxSystemClock. Tests call StartWith
// first, register a time service if they need one, then click and feed solutions.
class ClockThroughTimeService : public WindowTest {
 protected:
  // The window on the simulated bus, its clock the real one on the private bus.
  void StartWith(bool processMaySetClock, bool startBus = true) {
    // Without a start, the clock still gets the bus address, so it finds nothing listening there
    // until a test starts the bus later.
    if (startBus) {
      ASSERT_TRUE(bus.Start()) << bus.Error().toStdString();
    }
    // Records direct settings instead of making them. The flag says whether the process would have
    // the right to set the clock itself.
    direct = std::make_unique<RecordingDirectClock>(processMaySetClock);
    clock = std::make_unique<LinuxSystemClock>(bus.Address(), *direct);
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    AddDevice();
    // All other parts of the platform stay simulated; only the clock is exchanged. This has to
    // happen before the form is built, since the form receives the platform in its constructor.
    Platform platform = sim.Seams();
    platform.clock = clock.get();
    form = std::make_unique<TestableForm>(platform);
    form->Form_Load();
    form->Timer->stop();
  }

  // Feeds one valid solution and waits until the window has the clock's answer.
  void Solution(int sec, uint16_t year = kYear) {
    // The year is given directly so that a test can pass a rollover date. The cast is needed
    // because braces do not allow narrowing from int.
    Feed(*form, NavPvtFrame(Pvt{.year = year, .sec = static_cast<uint8_t>(sec)}));
    // The answer comes over the bus, so events must run before the window sees it. Waiting here
    // also keeps the next solution from being dropped as one that arrives during a call. If no
    // call was made, the condition holds at once.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !form->ClockCallInFlight(); }, kAnswerWaitMs));
  }

  void Click() { QTest::mouseClick(form->UTC, Qt::LeftButton); }

  const std::vector<sim::RecordingMessageBoxes::Shown>& Boxes() { return sim.messages.Boxes(); }

  PrivateBus bus;
  // Held by pointer because both are built in StartWith, from the arguments of the test.
  std::unique_ptr<RecordingDirectClock> direct;
  std::unique_ptr<LinuxSystemClock> clock;
};

TEST_F(ClockThroughTimeService, FirstSetAfterAClickMayAskAndLaterOnesMayNot) {
  StartWith(false);
  RecordingTimeService service(bus.Address());
  ASSERT_TRUE(service.Registered());
  Click();
  Solution(2);
  Solution(3);
  Solution(4);
  ASSERT_EQ(service.Calls().size(), 3u);
  // The service records two separate signs that asking is allowed, and they must agree: both set
  // on the first call, both clear on the later ones.
  EXPECT_TRUE(service.Calls()[0].interactive);
  EXPECT_TRUE(service.Calls()[0].interactiveAllowed);
  for (std::size_t i = 1; i < 3; ++i) {
    EXPECT_FALSE(service.Calls()[i].interactive);
    EXPECT_FALSE(service.Calls()[i].interactiveAllowed);
  }
  // One second apart, as the solutions were.
  EXPECT_EQ(service.Calls()[1].usecUtc - service.Calls()[0].usecUtc, 1'000'000);
  EXPECT_EQ(State().SetClockRequested, kSet);
  EXPECT_TRUE(Boxes().empty());
}

// Two of the errors, AccessDenied and NotAuthorized, lead to the same explanation, since both mean
// that permission was not given.
TEST_F(ClockThroughTimeService, EachRefusalWithdrawsTheRequestWithOneMessageAndNoFallback) {
  struct Case {
    const char* error;
    const char* reason;
  };
  const Case cases[] = {
      {"org.freedesktop.DBus.Error.InteractiveAuthorizationRequired", "would have to ask"},
      {"org.freedesktop.DBus.Error.AccessDenied", "password prompt was cancelled"},
      {"org.freedesktop.PolicyKit1.Error.NotAuthorized", "password prompt was cancelled"},
      {"org.freedesktop.timedate1.AutomaticTimeSyncEnabled", "automatic time synchronization"},
  };
  StartWith(true);  // the process could set the clock itself, but the service answers
  RecordingTimeService service(bus.Address());
  ASSERT_TRUE(service.Registered());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    service.AnswerWithError(QString::fromLatin1(c.error), QStringLiteral("no"));
    const std::size_t calls = service.Calls().size();
    const std::size_t boxes = Boxes().size();
    Click();
    Solution(2);
    // The second solution finds the request withdrawn, which is why the counts below rise by one
    // and not by two.
    Solution(3);
    EXPECT_EQ(service.Calls().size(), calls + 1);
    EXPECT_EQ(State().SetClockRequested, kClear);
    ASSERT_EQ(Boxes().size(), boxes + 1);
    EXPECT_TRUE(Boxes().back().text.contains(QString::fromLatin1(c.reason)))
        << Boxes().back().text.toStdString();
  }
  // An answer from the service is final, even a refusal. Setting the clock directly here would go
  // round the decision of the user or the system.
  EXPECT_TRUE(direct->Set().empty());
}

// Differs from the next test only in the right to set the clock: without it the request ends with
// a message, with it the clock is set directly and the request holds.
TEST_F(ClockThroughTimeService, AbsentServiceWithoutTheRightIsRefusedWithThatReason) {
  StartWith(false);  // no service registered: the bus answers that the name is unknown
  Click();
  Solution(2);
  EXPECT_EQ(State().SetClockRequested, kClear);
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_TRUE(Boxes()[0].text.contains(QStringLiteral("no time service")));
  EXPECT_TRUE(direct->Set().empty());
}

TEST_F(ClockThroughTimeService, AbsentServiceWithTheRightSetsTheClockDirectly) {
  StartWith(true);
  Click();
  Solution(2);
  EXPECT_EQ(direct->Set().size(), 1u);
  EXPECT_EQ(State().SetClockRequested, kSet);
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(ClockThroughTimeService, RolloverDateNeverReachesTheService) {
  // The process has the right and a service is registered below, so both ways to the clock are
  // open and only the date check can stop the call.
  StartWith(true);
  RecordingTimeService service(bus.Address());
  ASSERT_TRUE(service.Registered());
  for (const int offset : {-19, 21}) {
    SCOPED_TRACE(offset);
    Click();
    // The window refuses the date itself and starts no call, so the wait inside returns at once.
    // Each refusal withdraws the request, so the click in the second round arms it again.
    Solution(2, static_cast<uint16_t>(BuildDate().wYear + offset));
  }
  EXPECT_TRUE(service.Calls().empty());
  EXPECT_TRUE(direct->Set().empty());
  ASSERT_EQ(Boxes().size(), 2u);
  EXPECT_TRUE(Boxes()[0].text.contains(QStringLiteral("week-number rollover")));
}

TEST_F(ClockThroughTimeService, WithoutABusTheFirstSetIsRefusedAndALaterClickTriesAgain) {
  StartWith(false, false);
  Click();
  Solution(2);
  EXPECT_EQ(State().SetClockRequested, kClear);
  EXPECT_FALSE(HasBorder(form->UTC));
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_TRUE(Boxes()[0].text.contains(QStringLiteral("system bus cannot be reached")));

  // The clock was built while nothing listened at this address and is not rebuilt, so the next
  // call has to connect anew.
  ASSERT_TRUE(bus.Start()) << bus.Error().toStdString();
  RecordingTimeService service(bus.Address());
  ASSERT_TRUE(service.Registered());
  Click();
  Solution(3);
  ASSERT_EQ(service.Calls().size(), 1u);
  // The failed attempt does not use up the right to ask: a new click starts over with an
  // interactive call.
  EXPECT_TRUE(service.Calls()[0].interactive);
  EXPECT_EQ(State().SetClockRequested, kSet);
  EXPECT_EQ(Boxes().size(), 1u);
}

}  // namespace
}  // namespace qtx::testing
