// The event timeline fed with sequences of device states, as the device reports them four times
// a second, and the events that come out.
#include "events/clock_timeline.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "device/input_report_fields.h"

namespace qtx::events {
namespace {

// A change is seen at most 250 ms after it happens, well inside the 1000 ms the status table
// tolerates.
constexpr int64_t kReportEveryMs = 250;
// For the tests without NAV-PVT: a receiver that never counts as silent.
constexpr int kNeverSilent = 1000000;

struct Stretch {
  int64_t fromMs;
  int64_t toMs;
  // The end is excluded: {10000, 40000} is bad at 10000 and good again at 40000, so toMs is also
  // the expected end of the event.
  bool Covers(int64_t t) const { return t >= fromMs && t < toMs; }
};

// An empty list covers no time, which stands for a condition that is never bad.
bool InAny(const std::vector<Stretch>& stretches, int64_t t) {
  for (const auto& s : stretches)
    if (s.Covers(t)) return true;
  return false;
}

struct Seen {
  EventKind kind;
  int64_t startMs;
  int64_t endMs;
};

// Reports the status byte from 0 to untilMs with the signal and the antenna bad in the given
// stretches, then a good one for long enough to let every condition end; the finished events.
std::vector<ClockEvent> RunStatus(const std::vector<Stretch>& signalLost,
                                  const std::vector<Stretch>& antennaShorted, int64_t untilMs,
                                  TimelineOptions options = {}) {
  ClockTimeline timeline("QTX01", options);
  std::vector<ClockEvent> ended;
  // Only finished events are kept. One that is still running when the reports stop would be
  // missing from the result, hence the extra reports after untilMs.
  auto keep = [&](const std::vector<EventUpdate>& updates) {
    for (const auto& u : updates)
      if (u.phase == EventUpdate::Phase::Ended) ended.push_back(u.event);
  };
  keep(timeline.OnAttached(0, "1.08"));
  for (int64_t t = 0; t <= untilMs + 2 * options.holdMs; t += kReportEveryMs) {
    // The bits mean "ok", so a fault is a missing bit and 0 means that signal and antenna are both
    // bad.
    uint8_t status = 0;
    if (!InAny(signalLost, t)) status |= kStatusSignalOkBit;
    if (!InAny(antennaShorted, t)) status |= kStatusAntennaOkBit;
    keep(timeline.OnStatusByte(status, t));
    // A good 3D fix with every report keeps the receiver from counting as silent or without a fix,
    // so only the status byte can cause events.
    keep(timeline.OnNavPvt(3, true, t));
  }
  return ended;
}

struct StatusCase {
  const char* name;
  std::vector<Stretch> signalLost;
  std::vector<Stretch> antennaShorted;
  std::vector<Seen> expected;
};

class StatusSequences : public testing::TestWithParam<StatusCase> {};

TEST_P(StatusSequences, GiveTheirEventsWithinOneSecond) {
  const StatusCase& c = GetParam();
  const std::vector<ClockEvent> ended = RunStatus(c.signalLost, c.antennaShorted, 60000);
  // The loop indexes both lists together, so a different count must stop the test first.
  ASSERT_EQ(ended.size(), c.expected.size()) << c.name;
  for (std::size_t i = 0; i < ended.size(); ++i) {
    EXPECT_EQ(ended[i].kind, c.expected[i].kind) << c.name << " #" << i;
    EXPECT_NEAR(ended[i].startMs, c.expected[i].startMs, 1000) << c.name << " #" << i;
    // endMs is optional and is dereferenced in the next checks.
    ASSERT_TRUE(ended[i].endMs) << c.name;
    EXPECT_NEAR(*ended[i].endMs, c.expected[i].endMs, 1000) << c.name << " #" << i;
    EXPECT_NEAR(*ended[i].DurationMs(), c.expected[i].endMs - c.expected[i].startMs, 1000)
        << c.name << " #" << i;
  }
}

// Events are expected in the order in which they end, so the antenna short inside a loss comes
// before the loss around it. The gaps of one second between the flaps are too short to end the
// loss, which makes one event from 10000 to 19000. The gap of 15 s between the two losses does end
// the first.
INSTANTIATE_TEST_SUITE_P(
    Table, StatusSequences,
    testing::Values(
        StatusCase{"steady", {}, {}, {}},
        StatusCase{"loss of 30 s", {{10000, 40000}}, {}, {{EventKind::SignalLost, 10000, 40000}}},
        // Five flaps within 10 s: lost for a second, back for a second, five times.
        StatusCase{"five flaps in 10 s",
                   {{10000, 11000}, {12000, 13000}, {14000, 15000}, {16000, 17000},
                    {18000, 19000}},
                   {},
                   {{EventKind::SignalLost, 10000, 19000}}},
        StatusCase{"glitch shorter than the hold", {{10000, 12000}}, {}, {}},
        StatusCase{"two losses apart",
                   {{5000, 15000}, {30000, 45000}},
                   {},
                   {{EventKind::SignalLost, 5000, 15000}, {EventKind::SignalLost, 30000, 45000}}},
        StatusCase{"antenna short and its end",
                   {},
                   {{20000, 40000}},
                   {{EventKind::AntennaShorted, 20000, 40000}}},
        StatusCase{"antenna short inside a loss",
                   {{10000, 50000}},
                   {{20000, 30000}},
                   {{EventKind::AntennaShorted, 20000, 30000},
                    {EventKind::SignalLost, 10000, 50000}}}),
    [](const testing::TestParamInfo<StatusCase>& info) {
      // gtest allows only letters, digits and underscores in parameter names, so "loss of 30 s"
      // becomes "loss_of_30_s".
      std::string name = info.param.name;
      for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return name;
    });

TEST(ClockTimeline, ALossIsAnnouncedOnceItHeldAndBackdatedToItsStart) {
  // No NAV-PVT is sent here, so without kNeverSilent the receiver itself could become an event.
  ClockTimeline timeline("QTX01", {.holdMs = 3000, .silentEpochs = kNeverSilent});
  timeline.OnAttached(0, "1.08");
  const uint8_t good = kStatusSignalOkBit | kStatusAntennaOkBit;
  EXPECT_TRUE(timeline.OnStatusByte(good, 500).empty());
  EXPECT_TRUE(timeline.OnStatusByte(kStatusAntennaOkBit, 1000).empty());
  // The loss began at 1000 and must hold for 3000 ms. At 3999 it has held for 2999, so nothing is
  // announced and SignalLostSinceMs is still empty; at 4000 it has held exactly long enough.
  EXPECT_TRUE(timeline.Tick(3999).empty());
  EXPECT_FALSE(timeline.SignalLostSinceMs());
  const auto started = timeline.Tick(4000);
  ASSERT_EQ(started.size(), 1u);
  EXPECT_EQ(started[0].phase, EventUpdate::Phase::Started);
  EXPECT_EQ(started[0].event.kind, EventKind::SignalLost);
  // The start is the moment the signal went, not the tick at 4000 that announced it.
  EXPECT_EQ(started[0].event.startMs, 1000);
  EXPECT_FALSE(started[0].event.endMs);
  EXPECT_EQ(timeline.SignalLostSinceMs(), 1000);
}

TEST(ClockTimeline, ALossWhileTheOutputsAreOnIsHoldover) {
  for (bool outputsOn : {false, true}) {
    ClockTimeline timeline("QTX01", {.holdMs = 1000, .silentEpochs = kNeverSilent});
    timeline.OnAttached(0, "1.08");
    DeviceConfig config;
    config.outputsEnabled = outputsOn;
    // The settings are given before the loss, since the state of the outputs decides whether it
    // counts as holdover.
    timeline.OnSettingsRead(config, 0);
    timeline.OnStatusByte(kStatusAntennaOkBit, 100);
    const auto started = timeline.Tick(1100);
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0].event.holdover, outputsOn);
    // The good status only starts the hold for the end. The end is announced at 6000 but dated
    // 5000, which gives 5000 - 100 = 4900 ms.
    const auto ended = timeline.OnStatusByte(kStatusAntennaOkBit | kStatusSignalOkBit, 5000);
    EXPECT_TRUE(ended.empty());
    const auto later = timeline.Tick(6000);
    ASSERT_EQ(later.size(), 1u);
    // The finished event carries the same holdover flag as the started one.
    EXPECT_EQ(later[0].event.holdover, outputsOn);
    EXPECT_EQ(later[0].event.DurationMs(), 4900);
  }
}

TEST(ClockTimeline, AReceiverThatStopsSendingIsSilentFromItsFirstMissingEpoch) {
  ClockTimeline timeline("QTX01", {.holdMs = 3000, .silentEpochs = 3});
  std::vector<EventUpdate> all;
  auto keep = [&](std::vector<EventUpdate> u) { all.insert(all.end(), u.begin(), u.end()); };
  keep(timeline.OnAttached(0, "1.08"));
  // One NAV-PVT a second to 10 s, none to 30 s, then again.
  for (int64_t t = 0; t <= 40000; t += 250) {
    // One step in four carries a NAV-PVT. The last before the gap comes at 10000 and the first
    // after it at 30000, while the ticks go on throughout.
    if (t % 1000 == 0 && (t <= 10000 || t >= 30000)) keep(timeline.OnNavPvt(3, true, t));
    keep(timeline.Tick(t));
  }
  std::vector<EventUpdate> silent;
  // Attaching also reports the firmware, so the other kinds are filtered out.
  for (const auto& u : all)
    if (u.event.kind == EventKind::ReceiverSilent) silent.push_back(u);
  ASSERT_EQ(silent.size(), 2u);
  EXPECT_EQ(silent[0].phase, EventUpdate::Phase::Started);
  EXPECT_EQ(silent[1].phase, EventUpdate::Phase::Ended);
  // With an epoch a second, the first one missing after 10000 is the one due at 11000. The silence
  // is dated from there, although it takes three missing epochs to be sure of it.
  EXPECT_EQ(silent[1].event.startMs, 11000);
  EXPECT_EQ(silent[1].event.endMs, 30000);
}

TEST(ClockTimeline, FixTypesGiveNoFixAndTwoDimensionalStretches) {
  struct Step {
    int64_t untilMs;
    uint8_t fixType;
    bool fixOk;
  };
  // 3D, then none (fixType 0), then 2D, then time only, each held for 10 s.
  const std::vector<Step> steps = {{10000, 3, true}, {20000, 0, false}, {30000, 2, true},
                                   {45000, 5, true}};
  ClockTimeline timeline("QTX01", {.holdMs = 3000});
  std::vector<ClockEvent> ended;
  timeline.OnAttached(0, "1.08");
  // Time runs on from one step to the next and is not reset, so the timeline sees one unbroken
  // sequence.
  int64_t t = 0;
  for (const auto& step : steps)
    for (; t < step.untilMs; t += 1000)
      for (const auto& u : timeline.OnNavPvt(step.fixType, step.fixOk, t))
        if (u.phase == EventUpdate::Phase::Ended) ended.push_back(u.event);
  // Time only (fixType 5) ends the 2D stretch and opens no stretch of its own.
  ASSERT_EQ(ended.size(), 2u);
  EXPECT_EQ(ended[0].kind, EventKind::NoFix);
  EXPECT_EQ(ended[0].startMs, 10000);
  EXPECT_EQ(ended[0].endMs, 20000);
  EXPECT_EQ(ended[1].kind, EventKind::Fix2D);
  EXPECT_EQ(ended[1].startMs, 20000);
  EXPECT_EQ(ended[1].endMs, 30000);
}

TEST(ClockTimeline, UnpluggingEndsWhatTheDeviceReportedAndStartsItsAbsence) {
  ClockTimeline timeline("QTX01", {.holdMs = 1000, .silentEpochs = kNeverSilent});
  timeline.OnAttached(0, "1.08");
  timeline.OnStatusByte(kStatusAntennaOkBit, 0);  // signal lost
  ASSERT_EQ(timeline.Tick(2000).size(), 1u);
  // The loss ends at once, without a hold, because the device can no longer report on it. The
  // absence does have to hold, so it is announced 1000 ms later, at 6000.
  const auto gone = timeline.OnDetached(5000);
  ASSERT_EQ(gone.size(), 1u);
  EXPECT_EQ(gone[0].phase, EventUpdate::Phase::Ended);
  EXPECT_EQ(gone[0].event.kind, EventKind::SignalLost);
  EXPECT_EQ(gone[0].event.endMs, 5000);
  const auto absent = timeline.Tick(6000);
  ASSERT_EQ(absent.size(), 1u);
  EXPECT_EQ(absent[0].event.kind, EventKind::DeviceLost);
  EXPECT_EQ(absent[0].phase, EventUpdate::Phase::Started);
  // Back with other firmware: its absence ends once it stayed, the firmware is an instant.
  const auto back = timeline.OnAttached(20000, "1.09");
  // Only the firmware comes out here, since 1.09 differs from 1.08. The end of the absence waits
  // for its hold until 21000 and is dated 20000, so it lasted 20000 - 5000 = 15000 ms.
  ASSERT_EQ(back.size(), 1u);
  EXPECT_EQ(back[0].event.kind, EventKind::FirmwareSeen);
  EXPECT_EQ(back[0].event.detail, "1.09");
  const auto stayed = timeline.Tick(21000);
  ASSERT_EQ(stayed.size(), 1u);
  EXPECT_EQ(stayed[0].event.kind, EventKind::DeviceLost);
  EXPECT_EQ(stayed[0].event.DurationMs(), 15000);
}

TEST(ClockTimeline, AReplugWithinTheHoldIsNoEventAndTheSameFirmwareIsSeenOnce) {
  ClockTimeline timeline("QTX01", {.holdMs = 3000, .silentEpochs = kNeverSilent});
  // The single update is the first sight of the firmware. Attaching again with the same version
  // must not repeat it.
  EXPECT_EQ(timeline.OnAttached(0, "1.08").size(), 1u);
  EXPECT_TRUE(timeline.OnDetached(1000).empty());
  EXPECT_TRUE(timeline.OnAttached(2000, "1.08").empty());
  // The device was away for 1000 ms of the 3000 needed, so even a much later tick has nothing to
  // announce.
  EXPECT_TRUE(timeline.Tick(10000).empty());
}

TEST(ClockTimeline, SettingsChangedByAnotherProgramButNotByThisOne) {
  ClockTimeline timeline("QTX01");
  timeline.OnAttached(0, "1.08");
  DeviceConfig first;
  first.format = ConfigReportFormat::Format1;
  first.outputsEnabled = true;
  first.fll = false;
  // The first reading has nothing to be compared with and only becomes the reference for later
  // ones.
  EXPECT_TRUE(timeline.OnSettingsRead(first, 100).empty());
  EXPECT_TRUE(timeline.OnSettingsRead(first, 200).empty());
  DeviceConfig mine = first;
  mine.fll = true;
  // Telling the timeline what was written makes it the new reference, so reading the same values
  // back at 300 is no change.
  timeline.OnSettingsWritten(mine);
  EXPECT_TRUE(timeline.OnSettingsRead(mine, 300).empty());
  DeviceConfig theirs = mine;
  theirs.pps = true;
  // Only pps differs from what this program wrote. The change is reported at once, as an instant
  // dated by the reading, with no hold.
  const auto changed = timeline.OnSettingsRead(theirs, 400);
  ASSERT_EQ(changed.size(), 1u);
  EXPECT_EQ(changed[0].phase, EventUpdate::Phase::Instant);
  EXPECT_EQ(changed[0].event.kind, EventKind::SettingsChanged);
  EXPECT_EQ(changed[0].event.startMs, 400);
}

TEST(EventKindText, ReadsBackEveryKind) {
  for (EventKind kind : kAllEventKinds)
    EXPECT_EQ(EventKindFromText(EventKindText(kind)), kind);
  // The exact text is pinned because the event log writes it into its lines, and lines already
  // stored must stay readable.
  EXPECT_EQ(EventKindText(EventKind::SignalLost), "signal-lost");
  // Only the whole text is accepted, not the beginning of one.
  EXPECT_FALSE(EventKindFromText("signal"));
}

}  // namespace
}  // namespace qtx::events
