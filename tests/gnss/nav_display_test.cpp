// The navigation status display: NAV-PVT and NAV-CLOCK frames through the window's parser and
// poll loop, checked on the captions and the stored navigation results.
#include <QCoreApplication>
#include <QLabel>
#include <QLocale>
#include <QTimer>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gnss/event_probe.h"
#include "support/nav_frame_builders.h"
#include "support/window_fixture.h"

namespace qtx::testing {
namespace {

using frames::Bytes;
using frames::Feed;
using frames::Frame;
using frames::NavPvtFrame;
using frames::Pvt;

// NAV-CLOCK with clkD = -1234 ns/s, written out byte by byte with its checksum.
const Bytes kNavClockMinus1234 = {
    0xB5, 0x62, 0x01, 0x22, 0x14, 0x00, 0x30, 0xB6, 0x3F, 0x0C, 0x40, 0xE2, 0x01, 0x00,
    0x2E, 0xFB, 0xFF, 0xFF, 0x1E, 0x00, 0x00, 0x00, 0xF4, 0x01, 0x00, 0x00, 0xC5, 0x47};

// NAV-PVT at 2024-03-07 09:05:02, valid 0x37, lat 514778165, lon -14675, hMSL 45500 mm: each
// coordinate ends in a 5 at the seventh place.
const Bytes kNavPvtSeventhPlaceFive = {
    0xB5, 0x62, 0x01, 0x07, 0x5C, 0x00, 0x00, 0x00, 0x00, 0x00, 0xE8, 0x07, 0x03, 0x07, 0x09,
    0x05, 0x02, 0x37, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0xAD, 0xC6, 0xFF, 0xFF, 0x35, 0xE4, 0xAE, 0x1E, 0x00, 0x00, 0x00, 0x00, 0xBC, 0xB1, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x67, 0xE5};

QString Caption(const QLabel* label) { return label->text(); }

// Starts the window without a device; the tests push frames straight into the parser with Feed and
// then read the captions and State(). Only the last test puts a device in between.
class NavDisplay : public WindowTest {
 protected:
  void SetUp() override {
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    StartWindow();
    // Ticks run only when a test says so.
    form->Timer->stop();
  }
};

TEST_F(NavDisplay, ValidSolutionShowsPositionInTheUsersDecimalFormatAndTheUtcTime) {
  struct Case {
    const char* name;
    QLocale locale;
    const char* position;
  };
  // The locale is changed while the window is open, so the position must be formatted with the
  // locale in force when the frame arrives.
  const Case cases[] = {
      {"DecimalPoint", QLocale(QLocale::English, QLocale::UnitedStates),
       " 51.477816, -0.001467, 46"},
      {"DecimalComma", QLocale(QLocale::German, QLocale::Germany), " 51,477816, -0,001467, 46"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QLocale::setDefault(c.locale);
    // Cleared before each frame, so that finding it set proves that this frame did it.
    State().PositionShown = kClear;
    Feed(*form, NavPvtFrame(Pvt{}));
    EXPECT_EQ(Caption(form->GPSposition), QString::fromUtf8(c.position));
    // The same in both locales: the time has a fixed format, and only the position follows the
    // user's decimal sign.
    EXPECT_EQ(Caption(form->UTC), QStringLiteral(" 2024.03.07 09:05:02"));
    EXPECT_EQ(State().PositionShown, kSet);
    ASSERT_TRUE(State().Latitude.has_value());
    ASSERT_TRUE(State().Longitude.has_value());
    // The stored value keeps the seventh place that the caption drops: 51.4778161 is shown as
    // 51.477816, and the height 45.678 as 46.
    EXPECT_NEAR(*State().Latitude, 51.4778161, 1e-12);
    EXPECT_NEAR(*State().Longitude, -0.0014670, 1e-12);
    EXPECT_NEAR(State().Altitude, 45.678, 1e-12);
  }
}

TEST_F(NavDisplay, AFiveAtTheSeventhPlaceRoundsTheShownDegreeAwayFromZero) {
  Feed(*form, kNavPvtSeventhPlaceFive);
  // The latitude 51.4778165 becomes 51.477817, where rounding halves to even would give 51.477816.
  // The longitude -0.0014675 becomes -0.001468, away from zero, and the height 45.5 m becomes 46.
  EXPECT_EQ(Caption(form->GPSposition), QStringLiteral(" 51.477817, -0.001468, 46"));
  EXPECT_EQ(Caption(form->UTC), QStringLiteral(" 2024.03.07 09:05:02"));
  UseCommaLocale();
  Feed(*form, kNavPvtSeventhPlaceFive);
  EXPECT_EQ(Caption(form->GPSposition), QStringLiteral(" 51,477817, -0,001468, 46"));
}

TEST_F(NavDisplay, CommaLocaleFromTheFixtureIsUsedForThePosition) {
  UseCommaLocale();
  Feed(*form, NavPvtFrame(Pvt{}));
  EXPECT_EQ(Caption(form->GPSposition), QStringLiteral(" 51,477816, -0,001467, 46"));
}

TEST_F(NavDisplay, PositionIsShownWhateverTheValidityAndTimeOnlyWhenFullyValid) {
  // A null position or utc means that the case does not check that caption.
  struct Case {
    const char* name;
    Pvt fields;
    const char* position;
    const char* utc;
  };
  // The validity cases change only the low three bits that matter and keep the position the same,
  // which shows that the position does not depend on them. A solution of all zeros is still shown
  // as a position. A height of -28.4 m is shown as -28.
  const Case cases[] = {
      {"AllThreeBitsAndMore", Pvt{.valid = 0x37}, " 51.477816, -0.001467, 46",
       " 2024.03.07 09:05:02"},
      {"ExactlyTheThreeBits", Pvt{.valid = 0x07}, " 51.477816, -0.001467, 46",
       " 2024.03.07 09:05:02"},
      {"NotFullyResolved", Pvt{.valid = 0x03}, " 51.477816, -0.001467, 46", " Unknown"},
      {"TimeNotValid", Pvt{.valid = 0x05}, " 51.477816, -0.001467, 46", " Unknown"},
      {"DateNotValid", Pvt{.valid = 0x36}, " 51.477816, -0.001467, 46", " Unknown"},
      {"AllZeros",
       Pvt{.year = 0, .month = 0, .day = 0, .hour = 0, .min = 0, .sec = 0, .valid = 0, .lon = 0,
           .lat = 0, .hMSL = 0},
       " 0.000000, 0.000000, 0", " Unknown"},
      {"SingleDigitsArePadded",
       Pvt{.year = 2025, .month = 1, .day = 2, .hour = 3, .min = 4, .sec = 5}, nullptr,
       " 2025.01.02 03:04:05"},
      {"LastSecondOfTheYear",
       Pvt{.year = 2031, .month = 12, .day = 31, .hour = 23, .min = 59, .sec = 58}, nullptr,
       " 2031.12.31 23:59:58"},
      {"SouthWestBelowSeaLevel", Pvt{.lon = -1234567891, .lat = -338688000, .hMSL = -28400},
       " -33.868800, -123.456789, -28", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    State().PositionShown = kClear;
    Feed(*form, NavPvtFrame(c.fields));
    if (c.position != nullptr) {
      EXPECT_EQ(Caption(form->GPSposition), QString::fromUtf8(c.position));
    }
    if (c.utc != nullptr) {
      EXPECT_EQ(Caption(form->UTC), QString::fromUtf8(c.utc));
    }
    EXPECT_EQ(State().PositionShown, kSet);
    ASSERT_TRUE(State().Latitude.has_value());
    // The receiver counts in units of 1e-7 degrees, so the stored value is the raw integer times
    // 1e-7, even where the caption shows less.
    EXPECT_NEAR(*State().Latitude, c.fields.lat * 1e-7, 1e-12);
  }
}

TEST_F(NavDisplay, ClockMessageStoresTheDriftAndChangesNothingOnScreen) {
  // Fills the captions first; otherwise an unchanged caption could not be told from one that was
  // never written.
  Feed(*form, NavPvtFrame(Pvt{}));
  const QString position = Caption(form->GPSposition);
  const QString utc = Caption(form->UTC);
  // Copies of the bars as they are now, compared one by one after the clock message.
  const auto sat = form->Sat;
  const auto average = form->Sat_average;

  Feed(*form, kNavClockMinus1234);

  // The drift bytes 2E FB FF FF, low byte first, are a signed -1234; read as unsigned they would
  // be a huge positive number.
  EXPECT_EQ(State().ClockDrift, -1234);
  EXPECT_EQ(Caption(form->GPSposition), position);
  EXPECT_EQ(Caption(form->UTC), utc);
  EXPECT_NEAR(*State().Latitude, 51.4778161, 1e-12);
  for (std::size_t i = 0; i < sat.size(); ++i) {
    EXPECT_EQ(form->Sat[i].height, sat[i].height) << i;
    EXPECT_EQ(form->Sat[i].top, sat[i].top) << i;
  }
  EXPECT_EQ(form->Sat_average.height, average.height);
  EXPECT_EQ(form->Sat_average.fill, average.fill);
}

TEST_F(NavDisplay, MessagesItDoesNotUseOrThatAreTooShortChangeNothing) {
  // What a full NAV-PVT, NAV-CLOCK and NAV-SAT left behind; the short ones must not read it.
  Feed(*form, NavPvtFrame(Pvt{}));
  Feed(*form, kNavClockMinus1234);
  Feed(*form, frames::NavSatFrame({{40, 30, true}, {35, 20, true}}));
  // These payloads carry values unlike the ones already stored, so that even a partly used message
  // would change something that is checked below.
  const Bytes pvt = frames::NavPvtPayload(Pvt{.valid = 0x37, .lon = 10, .lat = 20, .hMSL = 30});
  const Bytes clock = frames::NavClockPayload(999);
  const Bytes sat = frames::NavSatPayload({{50, 60, true}});
  struct Case {
    const char* name;
    Bytes frame;
  };
  // The cuts are one byte short of the last field needed: the height above sea level fills bytes
  // 36 to 39 of NAV-PVT, so 39 bytes miss its end, and the drift fills bytes 8 to 11 of NAV-CLOCK,
  // so 11 bytes do too. The first two cases show that the class counts as well as the id.
  const Case cases[] = {
      {"AckOfARateCommand", Frame(0x05, 0x01, {0x06, 0x01})},
      {"PvtPayloadUnderTheAckClass", Frame(0x05, 0x07, pvt)},
      {"NavStatus", Frame(0x01, 0x03, Bytes(16, 0x11))},
      {"NavPvtCutAtHeightAboveSeaLevel", Frame(0x01, 0x07, Bytes(pvt.begin(), pvt.begin() + 39))},
      {"EmptyNavPvt", Frame(0x01, 0x07, {})},
      {"NavClockCutInsideTheDrift", Frame(0x01, 0x22, Bytes(clock.begin(), clock.begin() + 11))},
      {"NavSatCutInsideItsHeader", Frame(0x01, 0x35, Bytes(sat.begin(), sat.begin() + 5))},
  };
  // With the clock requested, a short NAV-PVT must not set it from what the buffer still holds.
  form->UTC_Click();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A frame that is ignored must leave this clear; from the earlier full NAV-PVT it would still
    // be set.
    State().PositionShown = kClear;
    Feed(*form, c.frame);
    EXPECT_EQ(Caption(form->GPSposition), QStringLiteral(" 51.477816, -0.001467, 46"));
    EXPECT_EQ(Caption(form->UTC), QStringLiteral(" 2024.03.07 09:05:02"));
    EXPECT_EQ(State().PositionShown, kClear);
    EXPECT_NEAR(*State().Latitude, 51.4778161, 1e-12);
    EXPECT_NEAR(State().Altitude, 45.678, 1e-12);
    EXPECT_EQ(State().ClockDrift, -1234);
    EXPECT_EQ(State().SatCount, 2);
    // Despite its name the field does not hold the sum 75 here: 38 is the mean of 40 and 35, 37.5,
    // rounded.
    EXPECT_EQ(State().CnoSum, 38);
    EXPECT_TRUE(sim.systemClock.Requests().empty());
    // The parser is back at its start after each frame, so a rejected message does not disturb the
    // reading of the next one.
    EXPECT_EQ(State().ParserState, 0);
  }
}

TEST_F(NavDisplay, EventsRunAfterThePositionAndAfterAValidTimeOnly) {
  struct Seen {
    QString position;
    QString utc;
    Flag positionShown;
  };
  std::vector<Seen> seen;
  const auto look = [&] {
    seen.push_back({Caption(form->GPSposition), Caption(form->UTC), State().PositionShown});
  };

  // Asks for three looks although two are expected, so that an extra event pass inside Feed would
  // be noticed. The lambda refers to the local vector, so a look must not run after the test has
  // ended.
  ProbeEachPass(form.get(), 3, look);
  Feed(*form, NavPvtFrame(Pvt{}));
  // A click handled here sees the new position stored but not yet marked shown.
  ASSERT_EQ(seen.size(), 2u);
  // The first pass comes between the two captions: the position is new, while the time is still
  // empty.
  EXPECT_EQ(seen[0].position, QStringLiteral(" 51.477816, -0.001467, 46"));
  EXPECT_EQ(seen[0].utc, QString());
  EXPECT_EQ(seen[0].positionShown, kClear);
  EXPECT_EQ(seen[1].utc, QStringLiteral(" 2024.03.07 09:05:02"));
  EXPECT_EQ(seen[1].positionShown, kSet);

  QCoreApplication::processEvents();  // let the last queued look run out
  // The first round has used up its three looks, so the count for the next frame starts from zero.
  seen.clear();
  ProbeEachPass(form.get(), 3, look);
  Feed(*form, NavPvtFrame(Pvt{.valid = 0x03}));
  // Without a valid time there is no second pass; only the one after the position remains,
  // although the caption still changes to Unknown.
  EXPECT_EQ(seen.size(), 1u);
  EXPECT_EQ(Caption(form->UTC), QStringLiteral(" Unknown"));
  QCoreApplication::processEvents();
}

TEST_F(NavDisplay, FramesFromTheDeviceReachTheDisplayThroughThePollLoop) {
  // SetUp has already opened a window without a device. It is closed first, so that the new one
  // finds the device when it loads.
  form.reset();
  sim::SimDevice& device = AddDevice();
  StartWindow();
  form->Timer->stop();
  // Checked before the frames are injected, so that a failed start is not mistaken for a fault in
  // the display.
  ASSERT_EQ(State().SettingsLoaded, kSet);

  Bytes stream = NavPvtFrame(Pvt{.year = 2031, .month = 12, .day = 31, .hour = 23, .min = 59,
                                 .sec = 58, .lon = 1512093000, .lat = -338568000, .hMSL = 58000});
  // Both frames are sent in one piece, so the parser must find the start of the second right
  // behind the checksum of the first.
  stream.insert(stream.end(), kNavClockMinus1234.begin(), kNavClockMinus1234.end());
  device.InjectReceiverBytes(stream);
  // The timer is stopped, so these ticks are what carries the injected bytes from the device to
  // the parser.
  for (int i = 0; i < 5; ++i) Tick();

  EXPECT_EQ(Caption(form->GPSposition), QStringLiteral(" -33.856800, 151.209300, 58"));
  EXPECT_EQ(Caption(form->UTC), QStringLiteral(" 2031.12.31 23:59:58"));
  EXPECT_EQ(State().PositionShown, kSet);
  EXPECT_EQ(State().ClockDrift, -1234);
}

}  // namespace
}  // namespace qtx::testing
