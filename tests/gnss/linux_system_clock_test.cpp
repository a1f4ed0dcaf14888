// The Linux clock against a recording time service on a private bus: what each call carries,
// what each answer means, and when the clock is set directly. The machine's own time service
// and clock are never reached.
#include "linux_system_clock.h"

#include <gtest/gtest.h>

#include <QLoggingCategory>
#include <QTest>
#include <optional>
#include <string>

#include "gnss/clock_record.h"
#include "support/log_capture.h"
#include "support/private_bus.h"
#include "support/recording_direct_clock.h"
#include "support/recording_time_service.h"

namespace qtx {
namespace {

using testing::PrivateBus;
using testing::RecordingDirectClock;
using testing::RecordingTimeService;

// Limits the wait for a bus reply. A test that gets its answer goes on at once.
constexpr int kAnswerWaitMs = 10'000;
// 2026-12-20 07:22:10.123 UTC.
const SystemTime kRecord{2026, 12, 0, 20, 7, 22, 10, 123};
// kRecord as microseconds since 1970: 20,807 days and 26,530 seconds (07:22:10) make 1,797,751,330
// s, and the 123 ms follow. Both constants must be changed together.
constexpr qlonglong kRecordUs = 1797751330123000;

// Asks clock once and waits for its answer.
std::optional<ClockAnswer> SetAndWait(LinuxSystemClock& clock, const SystemTime& record,
                                      bool interactive) {
  // Stays empty until the callback runs, so the callers can tell a missing answer from a refusal;
  // they assert that it holds a value before reading it.
  std::optional<ClockAnswer> answer;
  clock.SetSystemTime(record, interactive, [&](const ClockAnswer& a) { answer = a; });
  // Replies arrive through the event loop, which this wait keeps running. An answer given before
  // SetSystemTime returned ends the wait at once.
  EXPECT_TRUE(QTest::qWaitFor([&] { return answer.has_value(); }, kAnswerWaitMs));
  return answer;
}

// Gives each test a running bus with no time service on it; a test that wants one registers it
// itself.
class LinuxSystemClockTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(bus.Start()) << bus.Error().toStdString(); }

  PrivateBus bus;
  // The process has the right by default, so an empty list of direct settings proves that the
  // clock chose not to use it, not that it could not.
  RecordingDirectClock direct{true};
};

TEST_F(LinuxSystemClockTest, CallCarriesTheAbsoluteTimeAndWhetherItMayAsk) {
  RecordingTimeService service(bus.Address());
  ASSERT_TRUE(service.Registered());
  LinuxSystemClock clock(bus.Address(), direct);
  for (const bool interactive : {true, false}) {
    SCOPED_TRACE(interactive);
    const auto answer = SetAndWait(clock, kRecord, interactive);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->outcome, ClockOutcome::Set);
  }
  ASSERT_EQ(service.Calls().size(), 2u);
  // The service gets exactly the time of the record, and as an absolute time. A relative call
  // would shift the clock by this amount.
  EXPECT_EQ(service.Calls()[0].usecUtc, kRecordUs);
  EXPECT_FALSE(service.Calls()[0].relative);
  EXPECT_TRUE(service.Calls()[0].interactive);
  EXPECT_TRUE(service.Calls()[0].interactiveAllowed);
  EXPECT_FALSE(service.Calls()[1].interactive);
  // Without permission to ask, both signs must be clear, so that neither the service nor the bus
  // brings up a prompt in the middle of regular updates.
  EXPECT_FALSE(service.Calls()[1].interactiveAllowed);
  EXPECT_TRUE(direct.Set().empty());
}

// Each error name is mapped to the outcome from which the window picks its message. InvalidArgs
// stands for errors with no outcome of their own, which end as Failed.
TEST_F(LinuxSystemClockTest, RefusalsOfTheServiceStandAndTheClockIsNotSetBehindThem) {
  struct Case {
    const char* error;
    ClockOutcome outcome;
  };
  const Case cases[] = {
      {"org.freedesktop.DBus.Error.InteractiveAuthorizationRequired",
       ClockOutcome::AuthorizationRequired},
      {"org.freedesktop.DBus.Error.AccessDenied", ClockOutcome::NotAuthorized},
      {"org.freedesktop.PolicyKit1.Error.NotAuthorized", ClockOutcome::NotAuthorized},
      {"org.freedesktop.timedate1.AutomaticTimeSyncEnabled", ClockOutcome::AutomaticSyncEnabled},
      {"org.freedesktop.DBus.Error.InvalidArgs", ClockOutcome::Failed},
  };
  RecordingTimeService service(bus.Address());
  ASSERT_TRUE(service.Registered());
  LinuxSystemClock clock(bus.Address(), direct);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    service.AnswerWithError(QString::fromLatin1(c.error), QStringLiteral("said no"));
    const auto answer = SetAndWait(clock, kRecord, false);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->outcome, c.outcome);
    // The service's own words are passed on unchanged next to the outcome, so the cause is not
    // lost when an error ends as Failed.
    EXPECT_EQ(answer->detail, "said no");
  }
  // One call for each row: a refused call is not repeated.
  EXPECT_EQ(service.Calls().size(), std::size(cases));
  EXPECT_TRUE(direct.Set().empty());  // the process may, but the service answered
}

TEST_F(LinuxSystemClockTest, WithoutATimeServiceTheClockIsSetDirectlyOnlyWithTheRight) {
  {
    // Its own direct clock without the right, in an inner scope, so the fixture's clock with the
    // right serves the second half on the same bus.
    RecordingDirectClock mayNot(false);
    LinuxSystemClock clock(bus.Address(), mayNot);
    const auto answer = SetAndWait(clock, kRecord, true);
    ASSERT_TRUE(answer);
    // Differs from BusUnreachable: here the bus works, but nobody on it offers the time service.
    EXPECT_EQ(answer->outcome, ClockOutcome::NoServiceNoRight);
    EXPECT_TRUE(mayNot.Set().empty());
  }
  LinuxSystemClock clock(bus.Address(), direct);
  const auto answer = SetAndWait(clock, kRecord, true);
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->outcome, ClockOutcome::Set);
  ASSERT_EQ(direct.Set().size(), 1u);
  // The time moves on by the moments the bus took to answer, well under a second.
  EXPECT_GE(direct.Set()[0], kRecordUs);
  // Unlike the service call, which carries the record unchanged, a direct setting adds the time
  // that passed since the request. Without that the clock would be set late by as long as the bus
  // took.
  EXPECT_LT(direct.Set()[0], kRecordUs + 1'000'000);
}

TEST(LinuxSystemClockWithoutBus, IsRefusedAtOnceAndABusThatComesUpIsUsed) {
  PrivateBus bus;  // not started yet: nothing listens at its address
  RecordingDirectClock mayNot(false);
  LinuxSystemClock clock(bus.Address(), mayNot);
  std::optional<ClockAnswer> answer;
  // Called without SetAndWait on purpose: that helper runs the event loop and would hide whether
  // the answer came before the call returned.
  clock.SetSystemTime(kRecord, true, [&](const ClockAnswer& a) { answer = a; });
  ASSERT_TRUE(answer);  // before the call returned: there is no reply to wait for
  // The process lacks the right too, but the outcome names the bus, which is the first obstacle.
  EXPECT_EQ(answer->outcome, ClockOutcome::BusUnreachable);
  EXPECT_FALSE(answer->detail.empty());

  ASSERT_TRUE(bus.Start()) << bus.Error().toStdString();
  RecordingTimeService service(bus.Address());
  ASSERT_TRUE(service.Registered());
  // The same clock object as before, so a failed connection must not be remembered as final.
  const auto later = SetAndWait(clock, kRecord, true);
  ASSERT_TRUE(later);
  EXPECT_EQ(later->outcome, ClockOutcome::Set);
  EXPECT_EQ(service.Calls().size(), 1u);
}

// An unreachable bus is treated like an absent service when the process has the right: the clock
// is set directly, and the answer is again there before the call returns.
TEST(LinuxSystemClockWithoutBus, SetsDirectlyWhereTheProcessMay) {
  PrivateBus bus;
  RecordingDirectClock may(true);
  LinuxSystemClock clock(bus.Address(), may);
  std::optional<ClockAnswer> answer;
  clock.SetSystemTime(kRecord, true, [&](const ClockAnswer& a) { answer = a; });
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->outcome, ClockOutcome::Set);
  EXPECT_EQ(may.Set().size(), 1u);
}

// The direct clock has the right and the bus is down, the setup in which a good record is set
// directly. An empty list at the end therefore shows that the range is checked before anything is
// tried.
TEST(LinuxSystemClockWithoutBus, RefusesOutOfRangeRecordsWithoutAsking) {
  struct Case {
    const char* name;
    SystemTime record;
  };
  // 1000 ms is what the conversion from NAV-PVT yields for a fraction such as 999.6 ms, so this
  // row can come from real input.
  const Case cases[] = {{"Month13", {2026, 13, 0, 7, 9, 5, 2, 0}},
                        {"WholeSecondOfMs", {2026, 3, 0, 7, 9, 5, 2, 1000}},
                        {"AllZero", {}}};
  PrivateBus bus;
  RecordingDirectClock may(true);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Makes sure the row tests the clock's own check: a record within the range would be set here,
    // and the test would fail for the wrong reason.
    ASSERT_FALSE(SystemTimeInRange(c.record));
    LinuxSystemClock clock(bus.Address(), may);
    std::optional<ClockAnswer> answer;
    clock.SetSystemTime(c.record, true, [&](const ClockAnswer& a) { answer = a; });
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->outcome, ClockOutcome::Failed);
  }
  EXPECT_TRUE(may.Set().empty());
}

TEST(LinuxSystemClockWithoutBus, EachAnswerIsLoggedUnderQtxClockWhenSwitchedOn) {
  const testing::LogCapture capture;
  QLoggingCategory::setFilterRules(QStringLiteral("qtx.clock.debug=true"));
  PrivateBus bus;
  RecordingDirectClock may(true);
  LinuxSystemClock clock(bus.Address(), may);
  // An empty record is refused at once, without the bus, so exactly one answer with a fixed text
  // is logged and no waiting is needed.
  clock.SetSystemTime(SystemTime{}, true, [](const ClockAnswer&) {});
  ASSERT_EQ(testing::LogCapture::messages().size(), 1u);
  EXPECT_EQ(testing::LogCapture::messages()[0].first, "qtx.clock");
  // The line is made of the outcome followed by the detail of the answer.
  EXPECT_EQ(testing::LogCapture::messages()[0].second,
            "setting the clock: failed the time is out of range");
}

}  // namespace
}  // namespace qtx
