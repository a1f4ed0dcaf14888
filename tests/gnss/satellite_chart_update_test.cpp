// The satellite chart as NAV-SAT frames through the window's parser leave it: the bars, the
// average bar and its colour, and the count and average kept for the diagnostics.
#include <QCoreApplication>
#include <QTimer>
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "satellite_chart_view.h"
#include "gnss/event_probe.h"
#include "support/nav_frame_builders.h"
#include "support/window_fixture.h"

namespace qtx::testing {
namespace {

using frames::Bytes;
using frames::Feed;
using frames::NavSatFrame;
using frames::Sv;

// Each test gets a started window, feeds it frames and compares the shapes with the layout they
// had at the start.
class SatelliteChartUpdate : public WindowTest {
 protected:
  void SetUp() override {
    StartWindow();
    // Stopped so that the poll timer cannot run while a test feeds frames by hand.
    form->Timer->stop();
    layout = form->Sat;
  }

  float H() const { return form->PicSat->OuterHeightTwips(); }

  void ExpectBar(std::size_t i, int cno) {
    SCOPED_TRACE(::testing::Message() << "bar " << i << ", cno " << cno);
    // The chart's full height stands for 54 dB-Hz, so a signal of 27 fills half of it.
    const float height = static_cast<float>(cno) * H() / 54.0f;
    EXPECT_FLOAT_EQ(form->Sat[i].height, height);
    // Only the top is rounded to a whole twip; the height keeps its fraction.
    EXPECT_EQ(form->Sat[i].top, std::nearbyint(H() - form->Sat[i].height));
    ExpectPlaceAndColourKept(i);
  }

  void ExpectFlatFrom(std::size_t first) {
    for (std::size_t i = first; i < form->Sat.size(); ++i) {
      SCOPED_TRACE(::testing::Message() << "bar " << i);
      EXPECT_EQ(form->Sat[i].height, 0.0f);
      // A flat bar stays visible with no height, and its top rests at 95 % of the chart height,
      // not at the bottom edge.
      EXPECT_FLOAT_EQ(form->Sat[i].top, 0.95f * H());
      EXPECT_TRUE(form->Sat[i].visible);
      ExpectPlaceAndColourKept(i);
    }
  }

  // The update sets heights and tops only; where a bar stands and its colour are the layout's.
  void ExpectPlaceAndColourKept(std::size_t i) {
    EXPECT_EQ(form->Sat[i].left, layout[i].left);
    EXPECT_EQ(form->Sat[i].width, layout[i].width);
    EXPECT_EQ(form->Sat[i].fill, layout[i].fill);
    EXPECT_EQ(form->Sat[i].border, layout[i].border);
  }

  void ExpectAverageBar(float height, Rgb colour) {
    EXPECT_EQ(form->Sat_average.height, height);
    // The caller passes a height that is already rounded, so the top follows by plain subtraction,
    // unlike the satellite bars.
    EXPECT_EQ(form->Sat_average.top, H() - form->Sat_average.height);
    EXPECT_EQ(form->Sat_average.fill, colour);
    EXPECT_EQ(form->Sat_average.border, colour);
  }

  // A copy of the bars taken before any frame is fed. A test that builds another window has to
  // take it again.
  std::array<RectShape, kBarCount> layout{};
};

TEST_F(SatelliteChartUpdate, TwoUsedSatellitesAndOneWithoutSignal) {
  // Each satellite is given as signal, elevation and whether it is used. The third has no signal,
  // so it gets no bar and does not lower the average.
  Feed(*form, NavSatFrame({{40, 45, true}, {35, 10, true}, {0, 60, true}}));
  ExpectBar(0, 40);
  ExpectBar(1, 35);
  ExpectFlatFrom(2);
  EXPECT_EQ(State().SatCount, 2);
  EXPECT_EQ(State().CnoSum, 38);  // 37.5 rounds to even
  // The height uses the exact average, 75 / 2 / 54 of the chart. The colour goes by the rounded
  // 38: red is (45 - 38) * 14.3 = 100, where 37.5 would give 107.
  ExpectAverageBar(std::nearbyint(75.0f * H() / 108.0f), Rgb{100, 255, 0});
}

TEST_F(SatelliteChartUpdate, SatellitesThatGetNoBarTakeNoSlot) {
  struct Case {
    const char* name;
    Sv satellite;
  };
  const Case cases[] = {
      {"OnTheHorizon", {50, 0, true}},
      {"BelowTheHorizon", {50, -5, true}},
      {"ElevationByte0x80", {50, -128, true}},
      {"NotUsed", {50, 70, false}},
      {"NoSignal", {0, 70, true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The rejected satellite stands between two good ones. If it took a slot, 30 would land in bar
    // 2 instead of bar 1; if it were averaged, the result would not be 35.
    Feed(*form, NavSatFrame({{40, 30, true}, c.satellite, {30, 30, true}}));
    ExpectBar(0, 40);
    ExpectBar(1, 30);
    ExpectFlatFrom(2);
    EXPECT_EQ(State().SatCount, 2);
    EXPECT_EQ(State().CnoSum, 35);
  }
}

TEST_F(SatelliteChartUpdate, NoSatellitesFlattensEverythingAndKeepsTheColours) {
  struct Case {
    const char* name;
    std::vector<Sv> before;  // what the chart showed until now
  };
  // The cases share one window, so the fresh chart has to come first.
  const Case cases[] = {
      {"FreshChart", {}},
      {"AfterADrawnChart", {{40, 45, true}, {35, 10, true}}},
      {"AfterAFullChart", std::vector<Sv>(32, Sv{45, 45, true})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (!c.before.empty()) Feed(*form, NavSatFrame(c.before));
    // Copied before the empty message, because without an average there is no colour to compute
    // and the old one has to stay.
    const RectShape average = form->Sat_average;
    Feed(*form, NavSatFrame({}));
    ExpectFlatFrom(0);
    EXPECT_EQ(State().SatCount, 0);
    EXPECT_EQ(State().CnoSum, 0);
    EXPECT_EQ(form->Sat_average.height, 0.0f);
    // At zero height the average bar sits on the bottom edge, not at the 95 % line of the
    // satellite bars.
    EXPECT_EQ(form->Sat_average.top, H());
    EXPECT_EQ(form->Sat_average.fill, average.fill);
    EXPECT_EQ(form->Sat_average.border, average.border);
  }
}

TEST_F(SatelliteChartUpdate, OnlyTheFirst32QualifyingSatellitesAreDrawnAndAveraged) {
  std::vector<Sv> satellites;
  // Signals 20 to 59, each different, so every bar shows which satellite it was given.
  for (int n = 0; n < 40; ++n) satellites.push_back({static_cast<uint8_t>(20 + n), 30, true});
  Feed(*form, NavSatFrame(satellites));
  for (std::size_t i = 0; i < 32; ++i) ExpectBar(i, 20 + static_cast<int>(i));
  EXPECT_EQ(State().SatCount, 32);
  // 20 .. 51 sum to 1136; 35.5 rounds to even. The eight beyond would have raised it.
  EXPECT_EQ(State().CnoSum, 36);
  // Again the height uses the exact 35.5 and the colour the rounded 36: (45 - 36) * 14.3 = 128.7,
  // which gives 129.
  ExpectAverageBar(std::nearbyint(1136.0f * H() / (32.0f * 54.0f)), Rgb{129, 255, 0});
}

TEST_F(SatelliteChartUpdate, AverageColourRunsFromRedThroughYellowToGreen) {
  struct Case {
    const char* name;
    uint8_t cno;
    Rgb colour;
  };
  // Up to 27 red is full and green rises by 14.3 per dB-Hz from 10: 20 gives 143. From 28 green is
  // full and red falls towards 45: 35 gives (45 - 35) * 14.3 = 143. Beyond 10 and 45 the colour no
  // longer changes.
  const Case cases[] = {
      {"Weak", 5, {255, 0, 0}},          {"AtTheRedEnd", 10, {255, 0, 0}},
      {"Twenty", 20, {255, 143, 0}},     {"BelowYellow", 27, {255, 243, 0}},
      {"AboveYellow", 28, {243, 255, 0}}, {"ThirtyFive", 35, {143, 255, 0}},
      {"AtTheGreenEnd", 45, {0, 255, 0}}, {"Strong", 54, {0, 255, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Feed(*form, NavSatFrame({{c.cno, 40, true}}));
    EXPECT_EQ(State().CnoSum, c.cno);
    ExpectAverageBar(std::nearbyint(static_cast<float>(c.cno) * H() / 54.0f), c.colour);
  }
}

TEST_F(SatelliteChartUpdate, FewerSatellitesThanLastTimeFlattenTheBarsLeftOver) {
  Feed(*form, NavSatFrame(std::vector<Sv>(5, Sv{44, 30, true})));
  ExpectFlatFrom(5);
  // Three of the five bars drawn before must go back to flat, and the count and average must come
  // from the new message alone.
  Feed(*form, NavSatFrame({{30, 30, true}, {32, 30, true}}));
  ExpectBar(0, 30);
  ExpectBar(1, 32);
  ExpectFlatFrom(2);
  EXPECT_EQ(State().SatCount, 2);
  EXPECT_EQ(State().CnoSum, 31);
}

TEST_F(SatelliteChartUpdate, ACountBeyondThePayloadReadsOnlyTheBlocksItCarries) {
  // A longer message first, so the buffer past the short one still holds qualifying blocks.
  Feed(*form, NavSatFrame(std::vector<Sv>(10, Sv{50, 30, true})));
  ASSERT_EQ(State().SatCount, 10);

  // The header announces ten satellites but only two blocks follow. Trusting the count would bring
  // back eight old satellites with a signal of 50.
  Feed(*form, NavSatFrame({{40, 30, true}, {30, 30, true}}, 10));
  ExpectBar(0, 40);
  ExpectBar(1, 30);
  ExpectFlatFrom(2);
  EXPECT_EQ(State().SatCount, 2);
  EXPECT_EQ(State().CnoSum, 35);

  // 255 announced, the first block cut after its elevation byte.
  const Bytes full = frames::NavSatPayload({{50, 30, true}}, 255);
  // The payload is the 8-byte header and 5 bytes of a 12-byte block, so the flags that say whether
  // the satellite is used are not in it.
  Feed(*form, frames::Frame(0x01, 0x35, Bytes(full.begin(), full.begin() + 8 + 5)));
  ExpectFlatFrom(0);
  EXPECT_EQ(State().SatCount, 0);
  EXPECT_EQ(State().CnoSum, 0);
  EXPECT_EQ(form->Sat_average.height, 0.0f);
}

TEST_F(SatelliteChartUpdate, WindowRunsEventsAfterEverySatelliteAndAfterFlattening) {
  // Seven drawn bars give the next message something to flatten, and a count of 7 that is easy to
  // tell from its own 2.
  Feed(*form, NavSatFrame(std::vector<Sv>(7, Sv{20, 30, true})));
  struct Seen {
    int16_t satCount;
    int16_t cnoSum;
    float bar2Height;
  };
  std::vector<Seen> seen;
  ProbeEachPass(form.get(), 6, [&] {
    // Reads the state from inside the window's own event processing, while the chart is only
    // partly updated.
    seen.push_back({State().SatCount, State().CnoSum, form->Sat[2].height});
  });

  Feed(*form, NavSatFrame({{40, 45, true}, {35, 10, true}, {0, 60, true}}));

  // One pass per block, one after flattening; the running sum shows until the average replaces it.
  ASSERT_EQ(seen.size(), 4u);
  // Until the message is finished CnoSum holds a running sum, 40 and then 40 + 35. The block
  // without signal adds nothing but still gets its pass.
  EXPECT_EQ(seen[0].cnoSum, 40);
  EXPECT_EQ(seen[1].cnoSum, 75);
  EXPECT_EQ(seen[2].cnoSum, 75);
  EXPECT_EQ(seen[3].cnoSum, 75);
  for (const Seen& s : seen) EXPECT_EQ(s.satCount, 7);  // the last message's until the end
  EXPECT_GT(seen[2].bar2Height, 0.0f);  // bar 2 is flattened only after the blocks
  EXPECT_EQ(seen[3].bar2Height, 0.0f);
  EXPECT_EQ(State().SatCount, 2);
  EXPECT_EQ(State().CnoSum, 38);
  // Lets events that are still queued run while seen, which the probe refers to, is alive.
  QCoreApplication::processEvents();
}

TEST_F(SatelliteChartUpdate, ChartFollowsTheDeviceStreamThroughThePollLoop) {
  // The window from SetUp is dropped first, so that the new one starts with the device already
  // present.
  form.reset();
  sim::SimDevice& device = AddDevice();
  StartWindow();
  form->Timer->stop();
  // The bars belong to a new window, so the reference copy is taken afresh.
  layout = form->Sat;
  ASSERT_EQ(State().SettingsLoaded, kSet);

  device.InjectReceiverBytes(NavSatFrame({{40, 45, true}, {35, 10, true}, {0, 60, true}}));
  // The timer is stopped, so the ticks are what moves the device's bytes through the window.
  for (int i = 0; i < 5; ++i) Tick();

  ExpectBar(0, 40);
  ExpectBar(1, 35);
  ExpectFlatFrom(2);
  EXPECT_EQ(State().SatCount, 2);
  EXPECT_EQ(State().CnoSum, 38);
  ExpectAverageBar(std::nearbyint(75.0f * H() / 108.0f), Rgb{100, 255, 0});
}

}  // namespace
}  // namespace qtx::testing
