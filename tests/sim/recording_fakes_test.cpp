// The recording stand-ins refuse and keep what the real backends would.
#include "recording_fakes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim_clock.h"

namespace qtx::sim {
namespace {

// Feeds the fake system services fixed input and reads back what they kept, so that tests relying
// on these fakes can trust their records. A clock request goes in with a callback; the fake logs
// it, judges it, and hands the verdict to the callback, either during the call or, when answers
// are held, once the test releases it. The OS version source copies a preset record or returns a
// failure status. The URL opener and message boxes list what they were given, and the virtual
// clock counts milliseconds without real waiting.
struct ClockCase {
  std::string name;
  SystemTime record;
  bool accepted;
};

class RecordingSystemClockTest : public ::testing::TestWithParam<ClockCase> {};

// Answers through the callback, once; true when the answer was Set.
bool SetAndAnswer(RecordingSystemClock& clock, const SystemTime& record, bool interactive = true) {
  // Counts callback runs rather than noting one, so a second answer fails the test as surely as a
  // missing one.
  int answers = 0;
  bool set = false;
  // The lambda captures locals by reference, so this works only while the clock answers before
  // SetSystemTime returns; a clock holding its answers would leave the count at 0 here.
  clock.SetSystemTime(record, interactive, [&](const ClockAnswer& answer) {
    ++answers;
    set = answer.outcome == ClockOutcome::Set;
  });
  EXPECT_EQ(answers, 1);
  return set;
}

// The clock is new for each case, so one request is expected whatever the verdict, and the
// accepted list holds 1 or 0. February 29 passes in 2000, which 400 divides, but not in 2100,
// which only 100 divides. A day of week of 77 passes because that field is not judged.
TEST_P(RecordingSystemClockTest, RefusesOutOfRangeRecordsButRecordsThemAll) {
  RecordingSystemClock clock;
  EXPECT_EQ(SetAndAnswer(clock, GetParam().record), GetParam().accepted);
  ASSERT_EQ(clock.Requests().size(), 1u);
  EXPECT_EQ(clock.Accepted().size(), GetParam().accepted ? 1u : 0u);
}

// wYear, wMonth, wDayOfWeek, wDay, wHour, wMinute, wSecond, wMilliseconds
INSTANTIATE_TEST_SUITE_P(
    Records, RecordingSystemClockTest,
    ::testing::Values(ClockCase{"Ordinary", {2024, 3, 0, 7, 9, 5, 2, 123}, true},
                      ClockCase{"DayOfWeekIgnored", {2024, 3, 77, 7, 9, 5, 2, 0}, true},
                      ClockCase{"LeapDay", {2024, 2, 0, 29, 0, 0, 0, 0}, true},
                      ClockCase{"NoLeapDayIn2100", {2100, 2, 0, 29, 0, 0, 0, 0}, false},
                      ClockCase{"LeapDayIn2000", {2000, 2, 0, 29, 0, 0, 0, 0}, true},
                      ClockCase{"April31", {2024, 4, 0, 31, 0, 0, 0, 0}, false},
                      ClockCase{"Month0", {2024, 0, 0, 1, 0, 0, 0, 0}, false},
                      ClockCase{"Month13", {2024, 13, 0, 1, 0, 0, 0, 0}, false},
                      ClockCase{"Day0", {2024, 1, 0, 0, 0, 0, 0, 0}, false},
                      ClockCase{"Hour24", {2024, 1, 0, 1, 24, 0, 0, 0}, false},
                      ClockCase{"Minute60", {2024, 1, 0, 1, 0, 60, 0, 0}, false},
                      ClockCase{"Second60", {2024, 1, 0, 1, 0, 0, 60, 0}, false},
                      ClockCase{"Millisecond1000", {2024, 1, 0, 1, 0, 0, 0, 1000}, false},
                      ClockCase{"Year1600", {1600, 1, 0, 1, 0, 0, 0, 0}, false}),
    [](const auto& info) { return info.param.name; });

TEST(RecordingSystemClock, RefuseAllRefusesEvenAGoodRecord) {
  RecordingSystemClock clock;
  clock.SetRefuseAll(true, ClockOutcome::AutomaticSyncEnabled);
  // Starts as Set, the value the test must not end with, so a callback that never ran would fail
  // the check.
  ClockOutcome outcome = ClockOutcome::Set;
  clock.SetSystemTime({2024, 3, 0, 7, 9, 5, 2, 0}, false,
                      [&](const ClockAnswer& answer) { outcome = answer.outcome; });
  EXPECT_EQ(outcome, ClockOutcome::AutomaticSyncEnabled);
  EXPECT_EQ(clock.Requests().size(), 1u);
  EXPECT_EQ(clock.Interactive(), std::vector<bool>{false});
  EXPECT_TRUE(clock.Accepted().empty());
}

TEST(RecordingSystemClock, HeldCallIsAnsweredWhenTheTestSays) {
  RecordingSystemClock clock;
  clock.SetHoldAnswers(true);
  int answers = 0;
  // With holding on, the call returns with its callback still pending. The counter has to outlive
  // that, as it is raised only inside AnswerHeld.
  clock.SetSystemTime({2024, 3, 0, 7, 9, 5, 2, 0}, true, [&](const ClockAnswer&) { ++answers; });
  EXPECT_EQ(answers, 0);
  EXPECT_EQ(clock.HeldCount(), 1u);
  clock.AnswerHeld({ClockOutcome::Set, {}});
  EXPECT_EQ(answers, 1);
  EXPECT_EQ(clock.HeldCount(), 0u);
  EXPECT_EQ(clock.Accepted().size(), 1u);
}

TEST(FixedOsVersionSource, FillsTheRecordOnlyOnSuccessAndKeepsTheCallersSize) {
  OsVersionRecord preset;
  // The preset's size of 1 differs from the caller's 284, so the check below would notice if the
  // whole record were copied over.
  preset.dwOSVersionInfoSize = 1;
  preset.dwMajorVersion = 6;
  preset.dwBuildNumber = 1234;
  preset.systemName = "Debian GNU/Linux 12";
  FixedOsVersionSource source(preset, 0);
  OsVersionRecord record;
  record.dwOSVersionInfoSize = 284;
  EXPECT_EQ(source.GetVersion(record), 0);
  EXPECT_EQ(record.dwOSVersionInfoSize, 284u);
  EXPECT_EQ(record.dwBuildNumber, 1234u);
  EXPECT_EQ(record.systemName, "Debian GNU/Linux 12");

  source.SetStatus(-5);
  OsVersionRecord untouched;
  EXPECT_EQ(source.GetVersion(untouched), -5);
  // The preset's major version is 6, so 0 shows that a failed call wrote nothing there. The failed
  // call still counts towards the two calls.
  EXPECT_EQ(untouched.dwMajorVersion, 0u);
  EXPECT_EQ(source.Calls(), 2);
}

TEST(RecordingUrlOpenerAndMessageBoxes, KeepWhatTheyWereGiven) {
  RecordingUrlOpener opener;
  opener.Open("https://a.example/x?y=1");
  opener.Open("https://b.example");
  EXPECT_EQ(opener.Addresses(), (std::vector<std::string>{"https://a.example/x?y=1", "https://b.example"}));

  RecordingMessageBoxes boxes;
  boxes.ShowInformation(nullptr, "Unsupported Hardware", "text");
  ASSERT_EQ(boxes.Boxes().size(), 1u);
  EXPECT_EQ(boxes.Boxes()[0].title, "Unsupported Hardware");
  EXPECT_EQ(boxes.Boxes()[0].parent, nullptr);
}

TEST(VirtualClock, SleepsAdvanceVirtualTimeOnly) {
  VirtualClock clock;
  qtx::Sleeper& sleeper = clock;
  sleeper.Sleep(5);
  sleeper.Sleep(10);
  // 5 + 10 gives 15, and neither the negative advance nor WaitUntil(1000) moves it, so virtual
  // time does not run backwards or jump to a deadline.
  clock.Advance(-3);
  EXPECT_EQ(clock.NowMs(), 15);
  clock.WaitUntil(1000);
  EXPECT_EQ(clock.NowMs(), 15);
}

}  // namespace
}  // namespace qtx::sim
