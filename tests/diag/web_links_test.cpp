// The position's map link and the logo's link, clicked through the window.
#include <QLabel>
#include <QLocale>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "desktop_url_opener.h"
#include "support/window_fixture.h"

namespace qtx::testing {
namespace {

constexpr char kMapSearch[] = "https://www.google.com/maps/search/?api=1&query=";
constexpr char kMakerSite[] = "https://www.qtx-clocks.example";

class WebLinks : public WindowTest {
 protected:
  // The default locale is shared by the whole process, so every test here starts from one with a
  // decimal point. A test that wants the comma switches after this.
  void SetUp() override { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

  // A shown window without a device, holding a position as a NAV-PVT would have left it.
  TestableForm& WindowAt(double latitude, double longitude) {
    TestableForm& window = BuildWindow();
    window.show();
    // The link needs both coordinates and the PositionShown flag; the MapLinkSilent cases take
    // away one or the other.
    State().Latitude = latitude;
    State().Longitude = longitude;
    State().PositionShown = kSet;
    return window;
  }

  // The click goes through Qt's event handling, so a disabled widget or a different button counts
  // as it would for a user.
  static void Click(QWidget* widget) { QTest::mouseClick(widget, Qt::LeftButton); }

  // Runs poll ticks until done holds or maxMs of virtual time have passed.
  bool TickUntil(const std::function<bool()>& done, int64_t maxMs) {
    // The condition is checked before each tick, so a condition that already holds costs no time.
    // 60'000 ms allow at most 6000 ticks of 10 ms.
    for (int64_t waited = 0; waited < maxMs; waited += 10) {
      if (done()) return true;
      Tick(10);
    }
    // Catches a condition that only the last tick made true.
    return done();
  }

  const std::vector<std::string>& Opened() const { return sim.browser.Addresses(); }
};

// ----- Map address -----

struct MapCase {
  const char* name;
  bool commaLocale;
  double latitude;
  double longitude;
  const char* query;
};

// WebLinks already brings the gtest Test base, so only the parameter interface is added.
// TestWithParam would bring in a second Test base.
class MapLinkAddress : public WebLinks, public ::testing::WithParamInterface<MapCase> {};

TEST_P(MapLinkAddress, ClickOpensTheSearchForThePosition) {
  const MapCase& c = GetParam();
  // The locale is switched before the window is built, so everything the window formats runs under
  // it.
  if (c.commaLocale) UseCommaLocale();
  TestableForm& window = WindowAt(c.latitude, c.longitude);
  Click(window.GPSposition);
  // Comparing the whole list also proves that one click opens exactly one address.
  EXPECT_EQ(Opened(), (std::vector<std::string>{std::string(kMapSearch) + c.query}));
}

// Greenwich must give the same query under both locales: a decimal comma would make 51,4778161
// look like two values, as the comma separates latitude from longitude. 1e-7 has to be written out
// as 0.0000001, and whole degrees lose their decimals, so -33.0 becomes -33.
INSTANTIATE_TEST_SUITE_P(
    Positions, MapLinkAddress,
    ::testing::Values(
        MapCase{"GreenwichUnderCommaLocale", true, 51.4778161, -0.001467, "51.4778161,-0.001467"},
        MapCase{"GreenwichUnderPointLocale", false, 51.4778161, -0.001467, "51.4778161,-0.001467"},
        MapCase{"EiffelTower", false, 48.8583701, 2.2944813, "48.8583701,2.2944813"},
        MapCase{"TinyValuesWithoutExponent", true, 1e-7, -1e-7, "0.0000001,-0.0000001"},
        MapCase{"SouthWestWholeDegrees", false, -33.0, -70.5, "-33,-70.5"}),
    [](const ::testing::TestParamInfo<MapCase>& info) { return std::string(info.param.name); });

TEST_F(WebLinks, CaptionOpensTheSameAddressAsThePosition) {
  TestableForm& window = WindowAt(48.8583701, 2.2944813);
  Click(window.GPSposition);
  Click(window.Label12);
  // The entries are read by index below, so a wrong count must stop the test here.
  ASSERT_EQ(Opened().size(), 2u);
  EXPECT_EQ(Opened()[0], std::string(kMapSearch) + "48.8583701,2.2944813");
  EXPECT_EQ(Opened()[1], Opened()[0]);
}

// ----- When the map link does nothing -----

struct SilentCase {
  const char* name;
  std::function<void(TestableForm&, AppState&)> arrange;
};

class MapLinkSilent : public WebLinks, public ::testing::WithParamInterface<SilentCase> {};

TEST_P(MapLinkSilent, NothingIsOpened) {
  // This is the position that opens a link in the Greenwich cases, so silence can only come from
  // what arrange changes.
  TestableForm& window = WindowAt(51.4778161, -0.001467);
  GetParam().arrange(window, State());
  Click(window.GPSposition);
  Click(window.Label12);
  EXPECT_TRUE(Opened().empty());
}

// Each case breaks one condition and leaves the others intact: the flag is cleared with the
// coordinates kept, the coordinates are emptied with the flag kept, or both controls are disabled
// while the position is valid.
INSTANTIATE_TEST_SUITE_P(
    Cases, MapLinkSilent,
    ::testing::Values(
        SilentCase{"NoPositionShownSinceEnumeration",
                   [](TestableForm&, AppState& s) { s.PositionShown = kClear; }},
        SilentCase{"NoSolutionStored",
                   [](TestableForm&, AppState& s) {
                     s.Latitude.reset();
                     s.Longitude.reset();
                   }},
        SilentCase{"ControlsDisabled",
                   [](TestableForm& w, AppState&) {
                     w.GPSposition->setEnabled(false);
                     w.Label12->setEnabled(false);
                   }}),
    [](const ::testing::TestParamInfo<SilentCase>& info) { return std::string(info.param.name); });

TEST_F(WebLinks, EnumerationSilencesTheLinkUntilTheNextNavPvt) {
  // A receiver with a fix from its first solution, so every NAV-PVT carries the position.
  sim::ReceiverConfig receiver;
  receiver.fixAfterMs = 0;
  sim::SimDevice& device = sim.bus.AddDevice(
      sim::DeviceIdentity::ForModel(family::kProductId7308, u"QTX00001"), receiver);
  StartWindow();
  form->show();
  const auto positionShown = [this] { return State().PositionShown == kSet; };
  ASSERT_TRUE(TickUntil(positionShown, 60'000));
  Click(form->GPSposition);
  ASSERT_EQ(Opened(), (std::vector<std::string>{std::string(kMapSearch) +
                                                "51.4778161,-0.001467"}));

  // Unplugged and plugged in again: the poll loop loses it, enumerates and finds it once more.
  sim.bus.Unplug(device);
  // One tick is enough for the loss to be noticed. It has to run before the device is plugged in
  // again, or the loop might never see it gone.
  Tick(10);
  ASSERT_EQ(State().DeviceOpen, kClear);
  sim.bus.Plug(device);
  // Long enough to find and open the device again, yet short enough that no new NAV-PVT has set
  // the flag, which the checks below confirm.
  Tick(100);
  ASSERT_EQ(State().DeviceOpen, kSet);
  ASSERT_EQ(State().PositionShown, kClear);
  ASSERT_TRUE(State().Latitude.has_value());  // the old position is still held
  Click(form->GPSposition);
  Click(form->Label12);
  // Still the one address from before the unplugging: neither click added another, although the
  // coordinates were there.
  EXPECT_EQ(Opened().size(), 1u);

  // The next NAV-PVT sets the flag again, and with it the link works without any other step.
  ASSERT_TRUE(TickUntil(positionShown, 60'000));
  Click(form->Label12);
  ASSERT_EQ(Opened().size(), 2u);
  EXPECT_EQ(Opened()[1], std::string(kMapSearch) + "51.4778161,-0.001467");
}

// ----- The logo -----

TEST_F(WebLinks, LogoOpensTheMakersSiteWithoutADevice) {
  TestableForm& window = StartWindow();
  ASSERT_EQ(State().DeviceOpen, kClear);
  Click(window.Image1);
  EXPECT_EQ(Opened(), (std::vector<std::string>{kMakerSite}));
}

TEST_F(WebLinks, LogoOpensTheMakersSiteWithADeviceAndNoPosition) {
  AddDevice();
  TestableForm& window = StartWindow();
  // Proves that the device was found and read, so that this differs from the case without a
  // device.
  ASSERT_EQ(State().SettingsLoaded, kSet);
  ASSERT_EQ(State().PositionShown, kClear);
  Click(window.Image1);
  // A second click opens the site again; repeated addresses are not merged.
  Click(window.Image1);
  EXPECT_EQ(Opened(), (std::vector<std::string>{kMakerSite, kMakerSite}));
}

TEST_F(WebLinks, WithoutABrowserTheUserIsGivenTheAddressToCopy) {
  sim.browser.SetFails(true);
  TestableForm& window = WindowAt(48.8583701, 2.2944813);
  Click(window.GPSposition);
  Click(window.Image1);
  // Each failed click gives its own box, in click order: the map first, then the maker's site.
  ASSERT_EQ(sim.messages.AddressBoxes().size(), 2u);
  const auto& map = sim.messages.AddressBoxes()[0];
  EXPECT_EQ(map.title, QStringLiteral("No web browser"));
  EXPECT_EQ(map.text, QStringLiteral("No web browser could be started for this address. Copy it "
                                     "into a browser by hand:"));
  EXPECT_EQ(map.extra.toStdString(), std::string(kMapSearch) + "48.8583701,2.2944813");
  // The box belongs to the window that was clicked.
  EXPECT_EQ(map.parent, &window);
  EXPECT_EQ(sim.messages.AddressBoxes()[1].extra.toStdString(), kMakerSite);
}

TEST_F(WebLinks, AnOpenerThatStartsButFailsStillGivesTheAddress) {
  // xdg-utils installed, no browser: xdg-open starts, then exits 3.
  const QByteArray savedBrowser = qgetenv("BROWSER");
  const QByteArray savedDisplay = qgetenv("DISPLAY");
  qputenv("BROWSER", "false");
  qunsetenv("DISPLAY");
  // The real opener replaces the simulated browser, while the other seams stay simulated. The form
  // is handed only a pointer to this local, but is itself a member of the fixture and would
  // outlive it.
  DesktopUrlOpener desktop;
  AddDevice();
  Platform seams = sim.Seams();
  seams.browser = &desktop;
  form = std::make_unique<TestableForm>(seams);
  form->Form_Load();
  Click(form->Image1);
  // The child process ends in real time, which virtual ticks cannot advance, so this waits on the
  // event loop instead.
  EXPECT_TRUE(QTest::qWaitFor([this] { return !sim.messages.AddressBoxes().empty(); }, 10'000));
  ASSERT_EQ(sim.messages.AddressBoxes().size(), 1u);
  EXPECT_EQ(sim.messages.AddressBoxes()[0].extra.toStdString(), kMakerSite);
  EXPECT_EQ(sim.messages.AddressBoxes()[0].parent, form.get());
  form.reset();  // before the opener it uses
  if (savedBrowser.isNull()) qunsetenv("BROWSER"); else qputenv("BROWSER", savedBrowser);
  // The test only removed DISPLAY, so there is nothing to undo if it was not set before.
  if (!savedDisplay.isNull()) qputenv("DISPLAY", savedDisplay);
}

TEST_F(WebLinks, AnOpenedLinkShowsNoBox) {
  TestableForm& window = WindowAt(48.8583701, 2.2944813);
  Click(window.GPSposition);
  EXPECT_EQ(Opened().size(), 1u);
  EXPECT_TRUE(sim.messages.AddressBoxes().empty());
}

TEST_F(WebLinks, RightButtonOpensNothing) {
  TestableForm& window = WindowAt(48.8583701, 2.2944813);
  // Both kinds of link are tried with a valid position, so only the button can be the reason that
  // nothing opens.
  QTest::mouseClick(window.GPSposition, Qt::RightButton);
  QTest::mouseClick(window.Image1, Qt::RightButton);
  EXPECT_TRUE(Opened().empty());
}

}  // namespace
}  // namespace qtx::testing
