// Loading a simulated device's settings into the window: identity, version check, report
// decoding into the controls, the receiver rate commands and the nested reload.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "satellite_chart_view.h"
#include "config/gnss_systems.h"
#include "support/ubx_oracles.h"
#include "support/window_fixture.h"

namespace qtx::testing {
namespace {

using Bytes = std::vector<uint8_t>;
using ReportList = std::vector<Bytes>;

constexpr uint16_t kTwoOutputs = family::kProductId7308;
// After a load this model keeps the OUT2 controls, NMEA and 1PPS disabled, so tests that need
// those controls enabled use the two-output model.
constexpr uint16_t kSingleOutput = family::kSingleOutputProductId;


// Joins the lists in the order given. The tests compare the result with ReceivedReports() by
// equality, so the order of the parts is part of what they check.
ReportList Concat(std::initializer_list<ReportList> parts) {
  ReportList all;
  for (const ReportList& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// Shared set-up for the load tests. A test adds a simulated device, changes its settings or
// faults, opens it in a window and then calls LoadDeviceSettings. Settings have to be changed
// before the load that should see them, because the load decodes one report read at that moment.
// The results are checked on the controls, in State() and in the list of reports the device
// received.
class LoadSettings : public WindowTest {
 protected:
  // The frequency texts depend on the default locale, which is global to the process. Setting it
  // for each test gives the point as decimal separator, even after a test that switched to the
  // comma.
  void SetUp() override { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

  // The high byte of release is the major version and the low byte the minor one: 0x0108 is
  // firmware 1.08 and 0x010A has minor number 10. featureReportLength is the length the device
  // declares, which sets both how much of the report is read and how long the commands are.
  sim::SimDevice& Device(uint16_t productId = kTwoOutputs, uint16_t release = 0x0108,
                         uint16_t featureReportLength = 65) {
    sim::DeviceIdentity identity = sim::DeviceIdentity::ForModel(productId, u"QTX00001", release);
    identity.featureReportLength = featureReportLength;
    return sim.bus.AddDevice(identity);
  }

  // A built window in its start-up look, with device opened on it as FindTheHid leaves it.
  TestableForm& OpenInWindow(sim::SimDevice& device) {
    TestableForm& window = BuildWindow();
    // Recording kSet first makes the kClear call below a change of state and not a repeat of the
    // current one. The controls are disabled before the device is opened, so a control found
    // enabled after a load was enabled by that load.
    State().LastEnableState = kSet;
    window.EnableDeviceControls(kClear);
    OpenWithoutDiscovery(device);
    return window;
  }

  // Loads, then forgets what the device received, so a test sees only what comes after.
  void LoadAndForget(sim::SimDevice& device) {
    // Uses the window held in form, so OpenInWindow must have run first. Tests that count feature
    // reads take their own starting count afterwards, since this load has already read the report.
    form->LoadDeviceSettings();
    device.ClearReceivedReports();
  }

  static bool Ticked(const QCheckBox* box) { return box->isChecked(); }
};

// ----- Preparation and identity -----

TEST_F(LoadSettings, WithoutAnOpenDeviceOnlyPreparesTheWindow) {
  // The device is on the bus but is not opened, because the test calls BuildWindow and not
  // OpenInWindow. The zero read count and empty report list below therefore show that the load
  // does not reach for a device by itself.
  sim::SimDevice& device = Device();
  TestableForm& w = BuildWindow();
  // Leftovers from earlier use: the load has to empty this text and disable Diagnostics again even
  // though it finds no device to read.
  w.Out1Freq->setText(QStringLiteral("123"));
  w.Diagnostics->setEnabled(true);

  w.LoadDeviceSettings();

  EXPECT_EQ(w.lblManuf->text(), QString());
  EXPECT_EQ(w.lblProduct->text(), QString());
  EXPECT_EQ(w.lblVersion->text(), QString());
  EXPECT_FALSE(w.Diagnostics->isEnabled());
  EXPECT_TRUE(Ticked(w.OUT1EN));
  EXPECT_FALSE(w.OUT1EN->isEnabled());
  EXPECT_EQ(w.Out1Freq->text(), QString());
  EXPECT_FALSE(w.Out1Freq->isEnabled());
  EXPECT_FALSE(w.FindFreq->isEnabled());
  EXPECT_FALSE(w.Out2Freq->isEnabled());
  EXPECT_FALSE(w.FindFreq2->isEnabled());
  EXPECT_EQ(State().SettingsLoaded, kClear);
  EXPECT_EQ(device.GetFeatureCount(), 0);
  EXPECT_TRUE(device.ReceivedReports().empty());
  EXPECT_EQ(sim.clock.NowMs(), 0);  // no pauses without a device
}

TEST_F(LoadSettings, ShowsIdentityAndPausesFiveMillisecondsBetweenRequests) {
  sim::SimDevice& device = Device(kTwoOutputs, 0x010A);
  TestableForm& w = OpenInWindow(device);

  w.LoadDeviceSettings();

  EXPECT_EQ(w.lblManuf->text(), QStringLiteral(" QTX Clocks"));
  EXPECT_EQ(w.lblProduct->text(), QStringLiteral(" QTX-7308 GPSDO"));
  // The minor number is shown as two hexadecimal digits, so 0x0A appears as 0A, while
  // FirmwareMinor holds it as the number 10.
  EXPECT_EQ(w.lblVersion->text(), QStringLiteral(" 1.0A"));
  EXPECT_EQ(State().FirmwareMajor, 1);
  EXPECT_EQ(State().FirmwareMinor, 10);
  EXPECT_EQ(State().FirmwareText, "1.0A");
  // Three pauses of 5 ms. A load refused at the version check stops after two of them, at 10 ms,
  // without reading the configuration report.
  EXPECT_EQ(sim.clock.NowMs(), 15);
  EXPECT_EQ(device.GetFeatureCount(), 1);
  EXPECT_EQ(sim.bus.OverlappedMisuseCount(), 0u);
  EXPECT_EQ(State().SettingsLoaded, kSet);
}

TEST_F(LoadSettings, DeviceStringsAreShownAsPlainTextOfAtMostFiftyCharacters) {
  sim::SimDevice& device = Device();
  // A QLabel left to detect the format itself could render this string as rich text, with a link
  // and a decoded ampersand. The label must show the characters exactly as the device sent them.
  device.Identity().manufacturer = u"<b>QTX</b> &amp; <a href='x'>Co</a>";
  // Ten characters more than are shown. The leading space the label adds is not counted in the
  // fifty.
  device.Identity().product = std::u16string(60, u'P');
  TestableForm& w = OpenInWindow(device);

  w.LoadDeviceSettings();

  EXPECT_EQ(w.lblManuf->text(), QStringLiteral(" <b>QTX</b> &amp; <a href='x'>Co</a>"));
  EXPECT_EQ(w.lblManuf->textFormat(), Qt::PlainText);
  EXPECT_EQ(w.lblProduct->text(), QStringLiteral(" ") + QString(50, QLatin1Char('P')));
}

TEST_F(LoadSettings, ProductStringEndsAtItsOwnTerminatorInTheSharedBuffer) {
  sim::SimDevice& device = Device();
  // Fifty UTF-16 units of two bytes leave no room for a terminator. The product query reuses the
  // buffer, so without stopping at its own terminator the product label could show a P followed by
  // leftover Ms.
  device.Identity().manufacturer = std::u16string(50, u'M');  // fills all 100 bytes
  device.Identity().product = u"P";
  TestableForm& w = OpenInWindow(device);

  w.LoadDeviceSettings();

  EXPECT_EQ(w.lblManuf->text(), QStringLiteral(" ") + QString(50, QLatin1Char('M')));
  EXPECT_EQ(w.lblProduct->text(), QStringLiteral(" P"));
}

TEST_F(LoadSettings, FailedStringQueriesLeaveTheirLabelsEmptyAndLoadingGoesOn) {
  sim::SimDevice& device = Device(kTwoOutputs, 0x0102);
  device.Faults().manufacturerFails = true;
  device.Faults().productFails = true;
  TestableForm& w = OpenInWindow(device);

  w.LoadDeviceSettings();

  EXPECT_EQ(w.lblManuf->text(), QString());
  EXPECT_EQ(w.lblProduct->text(), QString());
  // The version comes from the release number, which the strings do not affect.
  EXPECT_EQ(w.lblVersion->text(), QStringLiteral(" 1.02"));
  EXPECT_EQ(State().FirmwareMajor, 1);
  EXPECT_EQ(State().FirmwareMinor, 2);
  EXPECT_EQ(State().FirmwareText, "1.02");
  EXPECT_EQ(State().SettingsLoaded, kSet);
  // Firmware 1.02 gets the rate commands with rate 1, every solution, whereas the 1.05 and later
  // devices in these tests belong to the range from 1.3 that gets rate 10.
  EXPECT_EQ(device.ReceivedReports(), NavigationRateCommands(1));
}

TEST_F(LoadSettings, FirmwareFieldsAreTheOpenDevicesOwnAfterAnotherDeviceWithoutAManufacturer) {
  sim::SimDevice& device = Device(kTwoOutputs, 0x0105);
  // With the manufacturer query failing, the load must still set the firmware fields. If the old
  // minor number 8 stayed in place, this 1.05 device would be treated as one with GNSS settings,
  // and the boxes and the model list would be filled.
  device.Faults().manufacturerFails = true;
  TestableForm& w = OpenInWindow(device);
  State().FirmwareMajor = 1;  // left by a 1.08 device before it
  State().FirmwareMinor = 8;
  State().FirmwareText = "1.08";

  w.LoadDeviceSettings();

  EXPECT_EQ(State().FirmwareMajor, 1);
  EXPECT_EQ(State().FirmwareMinor, 5);
  EXPECT_EQ(State().FirmwareText, "1.05");
  // 1.05 has no GNSS setting: the boxes stay cleared and disabled, the list empty.
  EXPECT_FALSE(w.GNSS_GPS->isChecked());
  EXPECT_FALSE(w.GNSS_GPS->isEnabled());
  EXPECT_EQ(w.dynmodel->count(), 0);
}

// ----- Version check -----

TEST_F(LoadSettings, LaterMajorFirmwareShowsTheMessageAndReadsAndSendsNothing) {
  sim::SimDevice& device = Device(kTwoOutputs, 0x0200);
  TestableForm& w = OpenInWindow(device);

  w.LoadDeviceSettings();

  EXPECT_EQ(w.lblManuf->text(), QStringLiteral(" QTX Clocks"));
  EXPECT_EQ(w.lblProduct->text(), QStringLiteral(" QTX-7308 GPSDO"));
  EXPECT_EQ(w.lblVersion->text(), QStringLiteral(" 2.00"));
  ASSERT_EQ(sim.messages.Boxes().size(), 1u);
  const sim::RecordingMessageBoxes::Shown& box = sim.messages.Boxes()[0];
  EXPECT_EQ(box.parent, &w);
  EXPECT_EQ(box.title, QStringLiteral("Unsupported Hardware"));
  EXPECT_EQ(box.text, QStringLiteral("Download new software from\r\n") +
                          QString::fromLatin1(family::kMakerSite) +
                          QStringLiteral("\r\nto use with QTX-7306 firmware 2.00"));
  EXPECT_EQ(device.GetFeatureCount(), 0);
  EXPECT_TRUE(device.ReceivedReports().empty());
  EXPECT_EQ(State().SettingsLoaded, kClear);
  // Refusing the firmware does not close the device. It stays open with SettingsLoaded clear,
  // which is why the second load below goes through the same check and shows the message again.
  EXPECT_EQ(State().DeviceOpen, kSet);
  EXPECT_EQ(sim.clock.NowMs(), 10);
  EXPECT_FALSE(w.Diagnostics->isEnabled());
  EXPECT_FALSE(w.OUT1EN->isEnabled());
  EXPECT_FALSE(w.Out1Freq->isEnabled());
  EXPECT_FALSE(w.FLL->isEnabled());

  w.LoadDeviceSettings();  // every later load for the same device refuses it again
  EXPECT_EQ(sim.messages.Boxes().size(), 2u);
  EXPECT_EQ(device.GetFeatureCount(), 0);
}

// ----- Configuration report -----

TEST_F(LoadSettings, Firmware102IgnoresLowPowerAndGnssFieldsAndStreamsEverySolution) {
  sim::SimDevice& device = Device(kTwoOutputs, 0x0102);
  // Each of these values would show in the window if it were read: two ticked low-power boxes,
  // four ticked GNSS boxes and the Airborne model.
  device.Settings().out1LowPower = true;
  device.Settings().out2LowPower = true;
  device.Settings().gnssMask = 0x47;
  device.Settings().dynamicModel = 8;
  // The device has to be opened while its release is still 1.02. The change below then affects
  // what the simulator puts in the report, while the window goes on treating the device as 1.02,
  // as the expected rate of 1 confirms.
  TestableForm& w = OpenInWindow(device);
  // The report carries bytes 20 to 25 all the same; the window must not read them.
  device.Identity().releaseNumber = 0x0108;

  w.LoadDeviceSettings();

  EXPECT_FALSE(Ticked(w.Out1power));
  EXPECT_FALSE(Ticked(w.Out2power));
  EXPECT_FALSE(w.Out1power->isEnabled());
  EXPECT_FALSE(w.Out2power->isEnabled());
  for (const QCheckBox* box : {w.GNSS_GPS, w.GNSS_SBAS, w.GNSS_Galileo, w.GNSS_BeiDou,
                               w.GNSS_GLONASS}) {
    EXPECT_FALSE(Ticked(box)) << box->objectName().toStdString();
    EXPECT_FALSE(box->isEnabled()) << box->objectName().toStdString();
  }
  EXPECT_EQ(w.dynmodel->count(), 0);
  EXPECT_FALSE(w.dynmodel->isEnabled());
  EXPECT_EQ(State().GnssMask, 0);
  EXPECT_EQ(State().DynamicModelCode, 0);
  // The value -1 means that no antenna current was read, which keeps it apart from a real reading
  // of zero.
  EXPECT_EQ(State().AntennaCurrent, -1);
  EXPECT_EQ(w.Out1Freq->text(), QStringLiteral("10000000"));

  EXPECT_EQ(device.ReceivedReports(), NavigationRateCommands(1));
}

TEST_F(LoadSettings, Firmware108ReadsEveryFormat1FieldAndStreamsEveryTenthSolution) {
  sim::SimDevice& device = Device(kTwoOutputs, 0x0108);
  sim::DeviceSettings& s = device.Settings();
  // The first number is the fraction of a hertz in units of 1/2^32, the second the whole hertz.
  // 0x40000000 / 2^32 is 0.25, and 0x80000000 below gives 0.5. The text drops trailing zeros.
  s.out1 = {0x40000000, 1600000000};  // 1.6 GHz + 0.25 Hz
  s.out2 = {0x80000000, 10000000};
  s.outputsEnabled = false;
  s.fllMode = true;
  // The two low-power flags differ on purpose, so a load that swapped them would fail the checks
  // below.
  s.out1LowPower = false;
  s.out2LowPower = true;
  // Above 127, so a load that took the value as a signed byte would not arrive at 200.
  s.antennaCurrent = 200;
  TestableForm& w = OpenInWindow(device);

  w.LoadDeviceSettings();

  EXPECT_EQ(w.Out1Freq->text(), QStringLiteral("1600000000.25"));
  EXPECT_TRUE(w.Out1Freq->isEnabled());
  EXPECT_EQ(w.Out2Freq->text(), QStringLiteral("10000000.5"));
  EXPECT_TRUE(w.Out2Freq->isEnabled());
  EXPECT_FALSE(Ticked(w.OUT1EN));
  EXPECT_TRUE(Ticked(w.FLL));
  EXPECT_FALSE(Ticked(w.Out1power));
  EXPECT_TRUE(Ticked(w.Out2power));
  EXPECT_EQ(State().AntennaCurrent, 200);
  EXPECT_EQ(State().GnssMask, 0x47);
  EXPECT_EQ(State().SettingsLoaded, kSet);
  EXPECT_TRUE(w.Diagnostics->isEnabled());
  EXPECT_EQ(device.ReceivedReports(), NavigationRateCommands(0x0A));
}

TEST_F(LoadSettings, FrequencyTextUsesTheUsersDecimalSeparator) {
  sim::SimDevice& device = Device();
  device.Settings().out2 = {0x80000000, 10000000};
  TestableForm& w = OpenInWindow(device);
  // The locale changes after the window is built and before the load, so the separator has to be
  // looked up when the text is made and not when the window is created.
  UseCommaLocale();

  w.LoadDeviceSettings();

  EXPECT_EQ(w.Out2Freq->text(), QStringLiteral("10000000,5"));
}

// Depends on the NMEA click handling and EnableDeviceControls.
TEST_F(LoadSettings, NmeaModeTicksNmeaDisables1ppsAndShowsNmea) {
  sim::SimDevice& device = Device(kTwoOutputs, 0x0108);
  device.Settings().nmeaMode = true;
  device.Settings().antennaCurrent = 37;
  TestableForm& w = OpenInWindow(device);

  w.LoadDeviceSettings();

  EXPECT_TRUE(Ticked(w.NMEA));
  EXPECT_FALSE(w.PPS->isEnabled());
  EXPECT_EQ(w.Out1Freq->text(), QStringLiteral("NMEA"));
  EXPECT_FALSE(w.Out1Freq->isEnabled());
  EXPECT_FALSE(w.FindFreq->isEnabled());
  EXPECT_EQ(State().AntennaCurrent, 37);
  // Ticking the box from the report must not go back to the device as an NMEA command; the rate
  // commands are the whole list.
  EXPECT_EQ(device.ReceivedReports(), NavigationRateCommands(10));
}

// Depends on the PPS click handling and EnableDeviceControls.
TEST_F(LoadSettings, PpsModeTicksPpsShows1ppsAndSendsNoPpsCommand) {
  sim::SimDevice& device = Device(kTwoOutputs, 0x0108);
  device.Settings().ppsMode = true;
  TestableForm& w = OpenInWindow(device);

  w.LoadDeviceSettings();

  EXPECT_TRUE(Ticked(w.PPS));
  EXPECT_EQ(w.Out1Freq->text(), QStringLiteral("1PPS"));
  EXPECT_FALSE(w.Out1Freq->isEnabled());
  // 1PPS and NMEA exclude each other: the mode that is on disables the other one's box, and its
  // name takes the place of the OUT1 frequency.
  EXPECT_FALSE(w.NMEA->isEnabled());
  EXPECT_FALSE(w.FindFreq->isEnabled());
  EXPECT_EQ(device.ReceivedReports(), NavigationRateCommands(10));
}

TEST_F(LoadSettings, Format0GivesOutputsFlagAndWholeHertzOnly) {
  sim::SimDevice& device = Device(kTwoOutputs, 0x0108);
  device.SetReportFormat(0);
  // 10000000 is 0x00989680 and is stored with the low byte first, so byte 3 is 0x80, which the
  // check after the load confirms. Format 0 carries no fraction, hence the zero.
  device.Settings().out1 = {0, 10000000};  // bytes 3 to 6: 80 96 98 00
  device.Settings().outputsEnabled = false;
  // Switched on in the device but not carried by a format 0 report, so the FLL box must stay
  // unticked after the load.
  device.Settings().fllMode = true;
  TestableForm& w = OpenInWindow(device);
  TestableForm::SetValue(w.Out2power, 1);  // a format-0 report leaves it as it was

  w.LoadDeviceSettings();

  EXPECT_EQ(device.ConfigReport()[3], 0x80);
  EXPECT_EQ(w.Out1Freq->text(), QStringLiteral("10000000"));
  EXPECT_EQ(w.Out2Freq->text(), QString());
  EXPECT_FALSE(Ticked(w.OUT1EN));
  EXPECT_FALSE(Ticked(w.FLL));
  EXPECT_TRUE(Ticked(w.Out2power));
  EXPECT_EQ(State().AntennaCurrent, -1);
  EXPECT_EQ(State().SettingsLoaded, kSet);
}

// Depends on EnableDeviceControls for the single-output rules at the end of the load.
TEST_F(LoadSettings, SingleOutputModelShowsOut2ButKeepsItDisabled) {
  sim::SimDevice& device = Device(kSingleOutput, 0x0108);
  device.Settings().out2 = {0x80000000, 10000000};  // 00 00 00 80 80 96 98 00
  TestableForm& w = OpenInWindow(device);

  w.LoadDeviceSettings();

  // The OUT2 value is still decoded and shown for this model. What the single-output rules take
  // away is the use of the controls, not their content.
  EXPECT_EQ(w.Out2Freq->text(), QStringLiteral("10000000.5"));
  EXPECT_FALSE(w.Out2Freq->isEnabled());
  EXPECT_FALSE(w.FindFreq2->isEnabled());
  EXPECT_FALSE(w.Out2power->isEnabled());
  EXPECT_FALSE(w.NMEA->isEnabled());
  EXPECT_FALSE(w.PPS->isEnabled());
  EXPECT_TRUE(w.Out1Freq->isEnabled());
}

// One value of the report's model byte with the list position and text it should select. The list
// is not in code order: code 0 is entry 1, code 2 is entry 0 and code 8 is entry 2.
struct DynamicModelCase {
  const char* name;
  uint8_t code;
  int entry;
  const char* text;
};

class LoadDynamicModel : public LoadSettings,
                         public ::testing::WithParamInterface<DynamicModelCase> {};

TEST_P(LoadDynamicModel, SelectsTheEntryAndKeepsTheCodeAsRead) {
  const DynamicModelCase& c = GetParam();
  sim::SimDevice& device = Device(kTwoOutputs, 0x0107);
  device.Settings().dynamicModel = c.code;
  TestableForm& w = OpenInWindow(device);

  w.LoadDeviceSettings();

  ASSERT_EQ(w.dynmodel->count(), 3);
  EXPECT_EQ(w.dynmodel->itemText(0), QStringLiteral("Stationary"));
  EXPECT_EQ(w.dynmodel->itemText(1), QStringLiteral("Portable"));
  EXPECT_EQ(w.dynmodel->itemText(2), QStringLiteral("Airborne"));
  EXPECT_EQ(w.dynmodel->currentIndex(), c.entry);
  EXPECT_EQ(w.dynmodel->currentText(), QString::fromLatin1(c.text));
  // The state keeps the raw code even when the list has no entry for it. Code 3 shows Stationary,
  // entry 0, but DynamicModelCode stays 3 and is not replaced by Stationary's own code 2.
  EXPECT_EQ(State().DynamicModelCode, c.code);
  // Selecting while loading sends no dynamic-model command.
  EXPECT_EQ(device.ReceivedReports(), NavigationRateCommands(10));
}

INSTANTIATE_TEST_SUITE_P(
    ByteTwentyThree, LoadDynamicModel,
    ::testing::Values(DynamicModelCase{"Portable", 0, 1, "Portable"},
                      DynamicModelCase{"Stationary", 2, 0, "Stationary"},
                      DynamicModelCase{"Airborne", 8, 2, "Airborne"},
                      DynamicModelCase{"UnknownThreeShowsStationary", 3, 0, "Stationary"},
                      DynamicModelCase{"UnknownMaxShowsStationary", 255, 0, "Stationary"}),
    [](const auto& info) { return std::string(info.param.name); });

// A report the load cannot use, either because its format is neither 0 nor 1 or because the read
// itself fails.
struct UnreadReportCase {
  const char* name;
  uint8_t format;
  bool readFails;
};

class LoadUnreadReport : public LoadSettings,
                         public ::testing::WithParamInterface<UnreadReportCase> {};

TEST_P(LoadUnreadReport, SetsNoControlFromTheReportAndStillCompletes) {
  const UnreadReportCase& c = GetParam();
  sim::SimDevice& device = Device(kTwoOutputs, 0x0108);
  device.SetReportFormat(c.format);
  device.Faults().getFeatureFails = c.readFails;
  // These three settings are the opposite of what the window shows without a report, so a field
  // wrongly taken from the report would change a box checked below.
  device.Settings().outputsEnabled = false;
  device.Settings().fllMode = true;
  device.Settings().nmeaMode = true;
  TestableForm& w = OpenInWindow(device);

  w.LoadDeviceSettings();

  EXPECT_EQ(w.Out1Freq->text(), QString());
  EXPECT_EQ(w.Out2Freq->text(), QString());
  EXPECT_TRUE(Ticked(w.OUT1EN));
  EXPECT_FALSE(Ticked(w.FLL));
  EXPECT_FALSE(Ticked(w.NMEA));
  EXPECT_EQ(w.dynmodel->count(), 0);
  EXPECT_EQ(State().AntennaCurrent, -1);
  EXPECT_EQ(State().SettingsLoaded, kSet);
  // The rate follows from the firmware version and not from the report, so the commands go out
  // even when nothing could be decoded.
  EXPECT_EQ(device.ReceivedReports(), NavigationRateCommands(10));
}

// The failed read uses format 1, which would otherwise decode normally, so the fault alone
// accounts for its result.
INSTANTIATE_TEST_SUITE_P(Cases, LoadUnreadReport,
                         ::testing::Values(UnreadReportCase{"FormatFive", 5, false},
                                           UnreadReportCase{"FormatTwo", 2, false},
                                           UnreadReportCase{"FailedRead", 1, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// ----- GNSS consistency (depends on the GNSS click handling and EnableDeviceControls) -----

struct GnssLoadCase {
  const char* name;
  uint8_t deviceMask;   // what the configuration report carries
  uint8_t tickedFirst;  // the boxes the window had ticked before the load
  uint8_t ticked;       // the boxes ticked after it
  uint8_t enabled;      // the boxes enabled after it
};

// GoogleTest finds this through the argument's namespace, so it has to stay beside the type. It
// makes a failure show the case name in place of the raw bytes of the struct.
void PrintTo(const GnssLoadCase& c, std::ostream* os) { *os << c.name; }

class LoadGnssRules : public LoadSettings, public ::testing::WithParamInterface<GnssLoadCase> {
 protected:
  // The boxes in the table's order, with the bits of the mask they stand for.
  static uint8_t Mask(const TestableForm& w, bool (*test)(const QCheckBox*)) {
    // Bits 4 and 5 have no box, so GLONASS is 0x40 and five ticked boxes make 0x4F.
    const std::pair<const QCheckBox*, uint8_t> boxes[] = {
        {w.GNSS_GPS, 0x01},    {w.GNSS_SBAS, 0x02},    {w.GNSS_Galileo, 0x04},
        {w.GNSS_BeiDou, 0x08}, {w.GNSS_GLONASS, 0x40}};
    uint8_t mask = 0;
    for (const auto& [box, bit] : boxes) {
      if (test(box)) mask = static_cast<uint8_t>(mask | bit);
    }
    return mask;
  }
};

TEST_P(LoadGnssRules, BoxesEndObeyingTheRuleAndOnlyACorrectedSelectionIsSent) {
  const GnssLoadCase& c = GetParam();
  sim::SimDevice& device = Device(kTwoOutputs, 0x0108);
  device.Settings().gnssMask = c.deviceMask;
  TestableForm& w = OpenInWindow(device);
  // Only the GPS and GLONASS bits of tickedFirst are applied. A new row that sets another bit
  // there would have no effect unless its box is added here. Nothing is loaded yet, so these ticks
  // send no command.
  TestableForm::SetValue(w.GNSS_GPS, (c.tickedFirst & 0x01) != 0);
  TestableForm::SetValue(w.GNSS_GLONASS, (c.tickedFirst & 0x40) != 0);

  w.LoadDeviceSettings();

  EXPECT_EQ(Mask(w, [](const QCheckBox* b) { return b->isChecked(); }), c.ticked);
  EXPECT_EQ(Mask(w, [](const QCheckBox* b) { return b->isEnabled(); }), c.enabled);
  // The plain rule the command line uses gives the same selection.
  EXPECT_EQ(ApplyGnssExclusionRules(c.deviceMask), c.ticked);
  // A selection the rule changed goes to the device once, after the rate commands.
  const bool corrected = c.ticked != c.deviceMask;
  EXPECT_EQ(State().GnssMask, corrected ? c.ticked : c.deviceMask);
  ReportList expected = NavigationRateCommands(10);
  if (corrected) expected.push_back(Report({0x00, 0x03, c.ticked}));
  EXPECT_EQ(device.ReceivedReports(), expected);
}

// BeiDou and GLONASS may stand together only while GPS, SBAS and Galileo are off; otherwise BeiDou
// gives way. For 0x49, which is GPS, BeiDou and GLONASS, the result is 0x41, the command is 00 03
// 41 and the enabled boxes are 0x47, without BeiDou. Device masks here must keep to the bits of
// 0x4F: the test takes a difference between deviceMask and ticked for a correction, and a bit
// without a box would look like one.
INSTANTIATE_TEST_SUITE_P(
    Masks, LoadGnssRules,
    ::testing::Values(
        GnssLoadCase{"GpsWithBeiDouClearsAWindowsGlonass", 0x09, 0x40, 0x09, 0x0F},
        GnssLoadCase{"GlonassWithGpsDisablesBeiDou", 0x47, 0x00, 0x47, 0x47},
        GnssLoadCase{"GlonassWithBeiDouAloneDisablesTheOtherThree", 0x48, 0x00, 0x48, 0x48},
        GnssLoadCase{"GpsBeiDouGlonassKeepsGlonass", 0x49, 0x00, 0x41, 0x47},
        GnssLoadCase{"GpsBeiDouGlonassAfterGlonassKeepsGlonass", 0x49, 0x40, 0x41, 0x47},
        GnssLoadCase{"AllFiveKeepGlonass", 0x4F, 0x00, 0x47, 0x47},
        GnssLoadCase{"GalileoBeiDouGlonassKeepsGlonass", 0x4C, 0x01, 0x44, 0x47},
        GnssLoadCase{"GpsGlonassStay", 0x41, 0x00, 0x41, 0x47}),
    [](const auto& info) { return std::string(info.param.name); });

// ----- Completion -----

TEST_F(LoadSettings, FlattensEverySatelliteBar) {
  sim::SimDevice& device = Device();
  TestableForm& w = OpenInWindow(device);
  for (RectShape& bar : w.Sat) {
    // Height, position and visibility all start out wrong, so the load has to set each of them on
    // each bar.
    bar.height = 500;
    bar.top = 100;
    bar.visible = false;
  }

  w.LoadDeviceSettings();

  // A flat bar has no height and sits at 95 percent of the picture's height. The product is worked
  // out in double and then narrowed to the float that top is compared as.
  const float flatTop = static_cast<float>(0.95 * w.PicSat->OuterHeightTwips());
  for (const RectShape& bar : w.Sat) {
    EXPECT_TRUE(bar.visible);
    EXPECT_EQ(bar.height, 0);
    EXPECT_FLOAT_EQ(bar.top, flatTop);
  }
}

// ----- Report lengths the device declares -----

TEST_F(LoadSettings, LongFeatureReportIsReadWholeAndCommandsGoOutAtThatLength) {
  sim::SimDevice& device = Device(kTwoOutputs, 0x0108, 200);
  device.Settings().out2 = {0x80000000, 10000000};
  device.Settings().antennaCurrent = 99;
  TestableForm& w = OpenInWindow(device);

  w.LoadDeviceSettings();

  EXPECT_EQ(w.Out1Freq->text(), QStringLiteral("10000000"));
  EXPECT_EQ(w.Out2Freq->text(), QStringLiteral("10000000.5"));
  EXPECT_EQ(State().AntennaCurrent, 99);
  // The second argument is the report length: the commands are expected at the 200 bytes the
  // device declares, not at the usual 65.
  EXPECT_EQ(device.ReceivedReports(), NavigationRateCommands(10, 200));
}

// Depends on the FLL click handling for the one-byte command.
TEST_F(LoadSettings, ShortFeatureReportGetsNoRateCommandsButOneByteCommands) {
  sim::SimDevice& device = Device(kTwoOutputs, 0x0108, 13);
  TestableForm& w = OpenInWindow(device);

  w.LoadDeviceSettings();

  EXPECT_EQ(State().SettingsLoaded, kSet);
  // The OUT1 pair lies before byte 11, so it fits in the 13 bytes and is shown in full.
  EXPECT_EQ(w.Out1Freq->text(), QStringLiteral("10000000"));
  // Bytes 11 and 12 arrived; 13 to 18 of the OUT2 pair read as the buffer's zeros.
  EXPECT_EQ(w.Out2Freq->text(), QStringLiteral("0"));
  // The rate commands are left out altogether for this length, not sent cut short, and the load
  // still counts as complete.
  EXPECT_TRUE(device.ReceivedReports().empty());

  // With the settings loaded, changing the box acts like a click and sends a command. Its three
  // bytes fit, and the report is expected at the declared 13 bytes.
  TestableForm::SetValue(w.FLL, 1);
  const ReportList expected = {Report({0x00, 0x0B, 0x01}, 13)};
  EXPECT_EQ(device.ReceivedReports(), expected);
}

TEST_F(LoadSettings, ZeroFeatureReportLengthCountsAsAFailedRead) {
  sim::SimDevice& device = Device(kTwoOutputs, 0x0108, 0);
  TestableForm& w = OpenInWindow(device);

  w.LoadDeviceSettings();

  // With a declared length of zero the report is not even requested. The window keeps its prepared
  // look, with OUT1EN ticked and no frequency, and no command is sent, yet the load finishes.
  EXPECT_EQ(device.GetFeatureCount(), 0);
  EXPECT_EQ(w.Out1Freq->text(), QString());
  EXPECT_TRUE(Ticked(w.OUT1EN));
  EXPECT_EQ(State().SettingsLoaded, kSet);
  EXPECT_TRUE(device.ReceivedReports().empty());
}

// ----- Reloads (depend on the PPS and NMEA click handling) -----

TEST_F(LoadSettings, PpsReloadAfterUserClearsPpsEndsLoadedWithTheFrequency) {
  sim::SimDevice& device = Device(kTwoOutputs, 0x0108);
  device.Settings().ppsMode = true;
  TestableForm& w = OpenInWindow(device);
  LoadAndForget(device);
  ASSERT_EQ(w.Out1Freq->text(), QStringLiteral("1PPS"));

  TestableForm::SetValue(w.PPS, 0);  // as the user's click

  // The command that switches 1PPS off must come before the reload. A report read earlier would
  // still say 1PPS is on, and the box would be ticked again.
  const ReportList expected =
      Concat({{Report({0x00, 0x0C, 0x00})}, NavigationRateCommands(10)});
  EXPECT_EQ(device.ReceivedReports(), expected);
  EXPECT_FALSE(device.Settings().ppsMode);
  EXPECT_EQ(w.Out1Freq->text(), QStringLiteral("10000000"));
  EXPECT_TRUE(w.Out1Freq->isEnabled());
  EXPECT_TRUE(w.NMEA->isEnabled());
  EXPECT_EQ(State().SettingsLoaded, kSet);
}

TEST_F(LoadSettings, PpsNestedReloadWhenTheDeviceReportsPpsOff) {
  sim::SimDevice& device = Device(kTwoOutputs, 0x0108);
  device.Settings().ppsMode = true;
  TestableForm& w = OpenInWindow(device);
  LoadAndForget(device);
  // The window's box is still ticked, so the next load clears it from the report. That change runs
  // the click handling, which starts a second load inside the first; hence the two reads counted
  // below.
  device.Settings().ppsMode = false;  // switched off behind the window's back
  const int readsBefore = device.GetFeatureCount();

  w.LoadDeviceSettings();

  // The inner load streams the messages; the outer one reselects the model, now with sending
  // allowed, and streams them again.
  const ReportList expected =
      Concat({NavigationRateCommands(10), {Report({0x00, 0x04, 0x02})}, NavigationRateCommands(10)});
  EXPECT_EQ(device.ReceivedReports(), expected);
  EXPECT_EQ(device.GetFeatureCount() - readsBefore, 2);
  EXPECT_FALSE(Ticked(w.PPS));
  EXPECT_TRUE(w.PPS->isEnabled());
  EXPECT_EQ(w.Out1Freq->text(), QStringLiteral("10000000"));
  EXPECT_TRUE(w.Out1Freq->isEnabled());
  EXPECT_TRUE(w.NMEA->isEnabled());
  EXPECT_EQ(w.lblManuf->text(), QStringLiteral(" QTX Clocks"));
  EXPECT_EQ(State().SettingsLoaded, kSet);
  EXPECT_EQ(State().LastEnableState, kSet);
}

TEST_F(LoadSettings, NmeaNestedReloadWhenTheDeviceReportsNmeaOff) {
  sim::SimDevice& device = Device(kTwoOutputs, 0x0108);
  device.Settings().nmeaMode = true;
  TestableForm& w = OpenInWindow(device);
  LoadAndForget(device);
  // Confirms that the first load took over NMEA mode. Otherwise the second load would have no box
  // to clear and would not nest.
  ASSERT_FALSE(w.PPS->isEnabled());
  device.Settings().nmeaMode = false;
  const int readsBefore = device.GetFeatureCount();

  w.LoadDeviceSettings();

  // Unlike the 1PPS case, no dynamic-model command stands between the two sets. There the outer
  // load selects the model after the inner one has allowed sending again; here no such selection
  // follows the inner load.
  EXPECT_EQ(device.ReceivedReports(), Concat({NavigationRateCommands(10), NavigationRateCommands(10)}));
  EXPECT_EQ(device.GetFeatureCount() - readsBefore, 2);
  EXPECT_FALSE(Ticked(w.NMEA));
  EXPECT_TRUE(w.PPS->isEnabled());
  EXPECT_EQ(w.Out1Freq->text(), QStringLiteral("10000000"));
  EXPECT_TRUE(w.Out1Freq->isEnabled());
  EXPECT_EQ(State().SettingsLoaded, kSet);
}

TEST_F(LoadSettings, PpsNmeaDeviceFlippingItsModesOnEveryReadCannotNestLoadsWithoutBound) {
  sim::SimDevice& device = Device(kTwoOutputs, 0x0108);
  TestableForm& w = OpenInWindow(device);
  // Both boxes start ticked while the device reports both modes off, so the first load already has
  // a box to clear and a reload to start.
  TestableForm::SetValue(w.PPS, 1);
  TestableForm::SetValue(w.NMEA, 1);
  // Each time a load has shown the report's frequency, the device turns both modes over, so
  // every reload clears a box the one before it ticked.
  QObject::connect(w.Out1Freq, &QLineEdit::textChanged, [&device](const QString& text) {
    // Other texts, such as the empty one, 1PPS or NMEA, do not flip the modes. The signal comes
    // only when the text really changes, so the modes turn over once for each time the frequency
    // appears anew.
    if (text != QStringLiteral("10000000")) return;
    device.Settings().ppsMode = !device.Settings().ppsMode;
    device.Settings().nmeaMode = !device.Settings().nmeaMode;
  });

  w.LoadDeviceSettings();

  // More than two reads shows that the reloads went deeper than the single nesting tested above.
  // The upper limit of 15 is what fails if the nesting loses its bound, and the load must still
  // end with the settings marked as loaded.
  EXPECT_GT(device.GetFeatureCount(), 2);
  EXPECT_LE(device.GetFeatureCount(), 15);
  EXPECT_EQ(State().SettingsLoaded, kSet);
}

}  // namespace
}  // namespace qtx::testing
