// The Diagnostics button through the window: the page it opens, the identify command the device
// receives and where the keyboard focus ends up.
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "diag/os_version_source.h"
#include "support/window_fixture.h"

namespace qtx::testing {
namespace {

// Runs Diagnostics_Click against simulated surroundings and reads the outcome back from them:
// addresses from sim.browser, reports and blinks from the simulated device. The fixture fixes the
// locale and the system's version record before a window is built. Tests of the address then fill
// the widgets and State() by hand through WindowWithValues, while tests of the command add a
// device first and let StartWindow find and load it. Since loading has its own traffic, those
// tests take a count before the click and compare only what came after it. Direct calls to
// Diagnostics_Click bypass the button's enabled state, which is why the last two tests use the
// mouse.
constexpr char kPage[] = "https://www.qtx-clocks.example/diagnostics/7306/diag.php?v=1.10";
// The encoded form of "Windows 11 (v10.0.22000)": spaces become %20 and the parentheses %28 and
// %29, while the dots stay. It has to match the numbers in Windows11Record.
constexpr char kWindows11Os[] = "&os=Windows%2011%20%28v10.0.22000%29";

// Windows 10 and 11 share major version 10, so the build number decides the name: 22000 here reads
// as Windows 11, 19045 in CapturingOsVersionSource as Windows 10. The product type 1 marks a
// system that is not a server.
OsVersionRecord Windows11Record() {
  OsVersionRecord record;
  record.dwMajorVersion = 10;
  record.dwMinorVersion = 0;
  record.dwBuildNumber = 22000;
  record.wProductType = 1;
  return record;
}

// Keeps a copy of the record the window hands over, to see how it was prepared.
class CapturingOsVersionSource final : public OsVersionSource {
 public:
  // The copy has to be taken before the fields are written, or the test would see this method's
  // own numbers instead of what the window sent. The return value 0 means success. dwMinorVersion
  // is left as received, so the text shows a minor version of 0 only if the window cleared it.
  int32_t GetVersion(OsVersionRecord& record) override {
    received.push_back(record);
    record.dwMajorVersion = 10;
    record.dwBuildNumber = 19045;
    record.wProductType = 1;
    return 0;
  }
  std::vector<OsVersionRecord> received;
};

class DiagnosticsClick : public WindowTest {
 protected:
  // A fixed locale keeps the expected decimal point independent of the machine running the test.
  // Both settings are in place before a test builds its window, and a test can still replace them
  // afterwards.
  void SetUp() override {
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    sim.os.SetRecord(Windows11Record());
  }

  // A window with no device behind it whose every reported value is set by hand.
  TestableForm& WindowWithValues(int16_t major, int16_t minor, const char* firmwareText) {
    TestableForm& window = BuildWindow();
    // The serial number is taken from the selected entry, so the added item also has to be
    // selected.
    TestableForm::ListAddItem(window.SerNo, QStringLiteral("QTX00042"));
    TestableForm::ListSelect(window.SerNo, 0);
    // The NMEA handling writes its mode into Out1Freq, so the texts come after the boxes.
    TestableForm::SetValue(window.FLL, 1);
    TestableForm::SetValue(window.NMEA, 1);
    window.Out1Freq->setText(QStringLiteral("10000000.5"));
    window.Out2Freq->setText(QStringLiteral("27000000"));
    AppState& s = State();
    // Chosen so that rounding shows in the address: 48.8583701 becomes 48.86, 2.2944813 becomes
    // 2.29 and the altitude 35.4 becomes 35.
    s.Latitude = 48.8583701;
    s.Longitude = 2.2944813;
    s.Altitude = 35.4;
    s.FirmwareText = firmwareText;
    s.FirmwareMajor = major;
    s.FirmwareMinor = minor;
    s.SatCount = 9;
    s.CnoSum = 41;
    // The flags go out in hexadecimal, so 0xC5 is expected as C5. The GNSS mask below goes out in
    // decimal: 0x47 is 4 * 16 + 7 = 71.
    s.StatusFlags = 0xC5;
    s.ClockDrift = -123;
    s.GnssMask = 0x47;
    s.DynamicModelCode = 8;
    // Negative on purpose, like the clock drift above, to check that the minus sign reaches the
    // address.
    s.AntennaCurrent = -1;
    return window;
  }

  // Addresses handed to the simulated browser, oldest first. An address is recorded even when the
  // browser is set to fail.
  const std::vector<std::string>& Opened() const { return sim.browser.Addresses(); }
};

// ----- The address -----

TEST_F(DiagnosticsClick, Firmware18SendsAllEighteenKeysInOrderFromTheWindow) {
  // Seventeen keys are added here; the eighteenth is the v that kPage already carries.
  TestableForm& window = WindowWithValues(1, 8, "1.08");
  window.Diagnostics_Click();
  ASSERT_EQ(Opened().size(), 1u);
  EXPECT_EQ(Opened()[0], std::string(kPage) +
                             "&sn=QTX00042&lat=48.86&lon=2.29&alt=35&fw=1.08&sat=9&cno=41"
                             "&f1out=10000000.5&f2out=27000000&flags=C5&fll=1&tcxo=-123" +
                             kWindows11Os + "&gnss=71&dynmodel=8&Iant=-1&nmea=1");
}

TEST_F(DiagnosticsClick, WithoutABrowserThePageAddressIsShownToCopy) {
  // The attempt still counts as one opened address, which gives the test something to compare the
  // message box with.
  sim.browser.SetFails(true);
  TestableForm& window = WindowWithValues(1, 8, "1.08");
  window.Diagnostics_Click();
  ASSERT_EQ(Opened().size(), 1u);
  ASSERT_EQ(sim.messages.AddressBoxes().size(), 1u);
  EXPECT_EQ(sim.messages.AddressBoxes()[0].extra.toStdString(), Opened()[0]);
  EXPECT_EQ(sim.messages.AddressBoxes()[0].title, QStringLiteral("No web browser"));
}

// The text and the numbers are separate inputs: text is sent as fw, while major and minor decide
// which keys follow os.
struct FirmwareCase {
  const char* name;
  int16_t major;
  int16_t minor;
  const char* text;
  const char* tail;  // what follows os
};

class DiagnosticsFirmwareKeys : public DiagnosticsClick,
                                public ::testing::WithParamInterface<FirmwareCase> {};

// Everything up to os is the same for each firmware apart from fw itself, so only the tail differs
// between the cases. Comparing the whole address also catches a key that should have been left
// out.
TEST_P(DiagnosticsFirmwareKeys, LaterKeysFollowTheFirmware) {
  const FirmwareCase& c = GetParam();
  TestableForm& window = WindowWithValues(c.major, c.minor, c.text);
  window.Diagnostics_Click();
  ASSERT_EQ(Opened().size(), 1u);
  EXPECT_EQ(Opened()[0], std::string(kPage) + "&sn=QTX00042&lat=48.86&lon=2.29&alt=35&fw=" +
                             c.text + "&sat=9&cno=41&f1out=10000000.5&f2out=27000000&flags=C5" +
                             "&fll=1&tcxo=-123" + kWindows11Os + c.tail);
}

// Minor 7 adds gnss and dynmodel, minor 8 adds Iant and nmea, and 1.06 gets none of them. Minor
// version 10 is written 0A and must compare as greater than 8. The v0_09 case shows that the minor
// number alone is not enough: 9 is above 8, but major version 0 gets no extra keys, and neither
// does 2.00.
INSTANTIATE_TEST_SUITE_P(
    Firmware, DiagnosticsFirmwareKeys,
    ::testing::Values(FirmwareCase{"v1_08", 1, 8, "1.08", "&gnss=71&dynmodel=8&Iant=-1&nmea=1"},
                      FirmwareCase{"v1_0A", 1, 10, "1.0A", "&gnss=71&dynmodel=8&Iant=-1&nmea=1"},
                      FirmwareCase{"v1_07", 1, 7, "1.07", "&gnss=71&dynmodel=8"},
                      FirmwareCase{"v1_06", 1, 6, "1.06", ""},
                      FirmwareCase{"v2_00", 2, 0, "2.00", ""},
                      FirmwareCase{"v0_09", 0, 9, "0.09", ""}),
    [](const ::testing::TestParamInfo<FirmwareCase>& info) { return std::string(info.param.name); });

TEST_F(DiagnosticsClick, CommaLocaleWritesCommasAndSendsThemEncoded) {
  // Replaces the US locale from SetUp before the window is built. The coordinates are then written
  // as 48,86 and 2,29, and each comma is encoded as %2C.
  UseCommaLocale();
  TestableForm& window = WindowWithValues(1, 6, "1.06");
  // WindowWithValues wrote this box with a point. The box text is sent as it stands, so the comma
  // has to be put in by hand.
  window.Out1Freq->setText(QStringLiteral("10000000,5"));
  window.Diagnostics_Click();
  ASSERT_EQ(Opened().size(), 1u);
  EXPECT_EQ(Opened()[0], std::string(kPage) +
                             "&sn=QTX00042&lat=48%2C86&lon=2%2C29&alt=35&fw=1.06&sat=9&cno=41"
                             "&f1out=10000000%2C5&f2out=27000000&flags=C5&fll=1&tcxo=-123" +
                             kWindows11Os);
}

TEST_F(DiagnosticsClick, ValuesAreReadAtTheMomentOfEachClick) {
  TestableForm& window = WindowWithValues(1, 6, "1.06");
  window.Diagnostics_Click();
  // A value below 0x10 goes out as one digit, 5 rather than 05. The closing ampersand in the
  // search texts below makes sure that no further digit follows a value.
  State().StatusFlags = 5;
  TestableForm::SetValue(window.FLL, 0);
  window.Out2Freq->setText(QStringLiteral("12.5"));
  window.Diagnostics_Click();
  ASSERT_EQ(Opened().size(), 2u);
  EXPECT_NE(Opened()[0].find("&f2out=27000000&flags=C5&fll=1&"), std::string::npos);
  EXPECT_NE(Opened()[1].find("&f2out=12.5&flags=5&fll=0&"), std::string::npos);
}

// ----- The os key -----

TEST_F(DiagnosticsClick, VersionRecordGoesOutZeroFilledAndSizedForTheSystemCall) {
  // Declared before the window so that it is destroyed after it, because the window's seams keep a
  // pointer to it.
  CapturingOsVersionSource os;
  Platform seams = sim.Seams();
  seams.os = &os;
  TestableForm window(seams);
  EXPECT_EQ(window.GetActualWindowsVersion(), "Windows 10 (v10.0.19045)");
  ASSERT_EQ(os.received.size(), 1u);
  const OsVersionRecord& sent = os.received[0];
  // The size of the Windows OSVERSIONINFOEXW structure: five 4-byte numbers (20), 128 two-byte
  // characters (256), three 2-byte fields (6) and two single bytes (2).
  EXPECT_EQ(sent.dwOSVersionInfoSize, 284u);
  EXPECT_EQ(sent.dwMajorVersion, 0u);
  EXPECT_EQ(sent.dwMinorVersion, 0u);
  EXPECT_EQ(sent.dwBuildNumber, 0u);
  EXPECT_EQ(sent.wServicePackMajor, 0u);
  EXPECT_EQ(sent.wSuiteMask, 0u);
  EXPECT_EQ(sent.wProductType, 0u);
  EXPECT_TRUE(sent.systemName.empty());
  // Each call asks the system again and starts from a clean record.
  window.GetActualWindowsVersion();
  ASSERT_EQ(os.received.size(), 2u);
  // The source wrote 10 into the first record, so a record reused without clearing would arrive
  // here with 10.
  EXPECT_EQ(os.received[1].dwMajorVersion, 0u);
}

// osKey is the encoded text expected after "os=". A status other than 0 means that the record
// could not be read.
struct OsCase {
  const char* name;
  OsVersionRecord record;
  int32_t status;
  const char* osKey;
};

// A filled systemName takes the place of the Windows name. The numbers 6.1 are the same as in
// ServerWithServicePack, so the two cases differ in name because of systemName and not because of
// the version.
OsVersionRecord LinuxRecord() {
  OsVersionRecord record;
  record.systemName = "Debian GNU/Linux 12 (bookworm)";
  record.dwMajorVersion = 6;
  record.dwMinorVersion = 1;
  record.dwBuildNumber = 0;
  record.wProductType = 1;
  return record;
}

// Product type 3 selects the server name for version 6.1, and the service pack number 1 adds "SP1"
// before the version in parentheses.
OsVersionRecord ServerWithServicePack() {
  OsVersionRecord record;
  record.dwMajorVersion = 6;
  record.dwMinorVersion = 1;
  record.dwBuildNumber = 7601;
  record.wServicePackMajor = 1;
  record.wProductType = 3;
  return record;
}

class DiagnosticsOsKey : public DiagnosticsClick, public ::testing::WithParamInterface<OsCase> {};

TEST_P(DiagnosticsOsKey, CarriesTheSystemsVersionText) {
  const OsCase& c = GetParam();
  sim.os.SetRecord(c.record);
  sim.os.SetStatus(c.status);
  // With firmware 1.06 nothing follows the os key, so the address has to end with it.
  TestableForm& window = WindowWithValues(1, 6, "1.06");
  window.Diagnostics_Click();
  ASSERT_EQ(Opened().size(), 1u);
  const std::string& address = Opened()[0];
  const std::string key = std::string("&os=") + c.osKey;
  // Guards the subtraction below: the sizes are unsigned, and a shorter address would wrap around
  // to a huge start position and make substr throw.
  ASSERT_GE(address.size(), key.size());
  EXPECT_EQ(address.substr(address.size() - key.size()), key);
  // One click asks the system once, not once for each part of the text.
  EXPECT_EQ(sim.os.Calls(), 1);
}

// The NothingReadable case passes a complete Windows 11 record with status 1. The failure text
// must win, which shows that the status is looked at before the record. In the Linux case the
// slash of the name is encoded as %2F.
INSTANTIATE_TEST_SUITE_P(
    Systems, DiagnosticsOsKey,
    ::testing::Values(
        OsCase{"Windows11", Windows11Record(), 0, "Windows%2011%20%28v10.0.22000%29"},
        OsCase{"ServerWithServicePack", ServerWithServicePack(), 0,
               "Windows%20Server%202008%20R2%20SP1%20%28v6.1.7601%29"},
        OsCase{"Linux", LinuxRecord(), 0,
               "Debian%20GNU%2FLinux%2012%20%28bookworm%29%20%28v6.1.0%29"},
        OsCase{"NothingReadable", Windows11Record(), 1,
               "Failed%20to%20retrieve%20Windows%20version"}),
    [](const ::testing::TestParamInfo<OsCase>& info) { return std::string(info.param.name); });

// ----- The live window and the identify command -----

TEST_F(DiagnosticsClick, SerialGoesOutAsTheBytesOfItsSingleByteText) {
  // The accented letter is U+00E9. It must go out as the single byte E9, not as its two UTF-8
  // bytes C3 A9.
  AddDevice(family::kProductId7308, u"QTX-\u00E9 1");
  TestableForm& window = StartWindow();
  ASSERT_EQ(window.SerNo->currentText(), QString::fromUtf8("QTX-\xC3\xA9 1"));
  window.Diagnostics_Click();
  ASSERT_EQ(Opened().size(), 1u);
  // rfind with start position 0 can only match at the beginning, so this is a prefix test. It
  // stops after "&lat=" because the later values are not the subject here.
  EXPECT_EQ(Opened()[0].rfind(std::string(kPage) + "&sn=QTX-%E9%201&lat=", 0), 0u) << Opened()[0];
}

TEST_F(DiagnosticsClick, LoadedDeviceGetsOneIdentifyAndBlinks) {
  sim::SimDevice& device = AddDevice();
  TestableForm& window = StartWindow();
  ASSERT_EQ(State().DeviceOpen, kSet);
  ASSERT_EQ(State().SettingsLoaded, kSet);
  // Taken after loading, so that reports sent while the window started do not count as part of the
  // click.
  const std::size_t before = device.ReceivedReports().size();
  const int blinks = device.BlinkCount();

  window.Diagnostics_Click();

  // The command is the two bytes 0x00 0x02 in a report of 65 bytes, the length this simulated
  // device uses by default.
  EXPECT_EQ(ReportsSince(device, before),
            (std::vector<std::vector<uint8_t>>{Report({0x00, 0x02}, 65)}));
  EXPECT_EQ(device.BlinkCount(), blinks + 1);
  EXPECT_EQ(State().LastResult, 1);
  ASSERT_EQ(Opened().size(), 1u);
  // Straight after loading: no navigation message yet, the device's own settings in the boxes.
  EXPECT_EQ(Opened()[0], std::string(kPage) +
                             "&sn=QTX00001&lat=&lon=&alt=0&fw=1.08&sat=0&cno=0"
                             "&f1out=" + window.Out1Freq->text().toStdString() +
                             "&f2out=" + window.Out2Freq->text().toStdString() +
                             "&flags=0&fll=0&tcxo=0" + kWindows11Os +
                             "&gnss=71&dynmodel=2&Iant=12&nmea=0");
}

TEST_F(DiagnosticsClick, IdentifyFillsTheDevicesFeatureReportLength) {
  sim::DeviceIdentity identity = sim::DeviceIdentity::ForModel(family::kProductId7308, u"QTX00001");
  // Differs from the 65 bytes of the default device, so a fixed report length in the window would
  // fail here.
  identity.featureReportLength = 33;
  sim::SimDevice& device = sim.bus.AddDevice(identity);
  TestableForm& window = StartWindow();
  ASSERT_EQ(State().SettingsLoaded, kSet);
  const std::size_t before = device.ReceivedReports().size();
  window.Diagnostics_Click();
  EXPECT_EQ(ReportsSince(device, before),
            (std::vector<std::vector<uint8_t>>{Report({0x00, 0x02}, 33)}));
}

TEST_F(DiagnosticsClick, ReportTooShortForTheCommandIsNotSent) {
  sim::SimDevice& device = AddDevice();
  TestableForm& window = StartWindow();
  // Set after StartWindow, so loading has already run with the device's real length. The command
  // needs two bytes and only one fits, yet the page must still open.
  State().Capabilities.FeatureReportLength = 1;
  const std::size_t before = device.ReceivedReports().size();
  window.Diagnostics_Click();
  EXPECT_TRUE(ReportsSince(device, before).empty());
  EXPECT_EQ(Opened().size(), 1u);
}

// identifies is the number of reports expected from one click, and also the number of blinks.
struct ReadinessCase {
  const char* name;
  Flag deviceOpen;
  Flag settingsLoaded;
  std::size_t identifies;
};

class DiagnosticsReadiness : public DiagnosticsClick,
                             public ::testing::WithParamInterface<ReadinessCase> {};

TEST_P(DiagnosticsReadiness, IdentifyOnlyWhenOpenAndLoaded) {
  const ReadinessCase& c = GetParam();
  sim::SimDevice& device = AddDevice();
  TestableForm& window = StartWindow();
  // The handle stays open in every case, so only the flags can keep the command back.
  State().DeviceOpen = c.deviceOpen;
  State().SettingsLoaded = c.settingsLoaded;
  // Cleared in each case, including the one that expects a command: the identify command does not
  // depend on the device list being ready.
  State().DeviceListReady = kClear;
  const std::size_t before = device.ReceivedReports().size();
  const int blinks = device.BlinkCount();
  window.Diagnostics_Click();
  EXPECT_EQ(ReportsSince(device, before).size(), c.identifies);
  EXPECT_EQ(device.BlinkCount(), blinks + static_cast<int>(c.identifies));
  EXPECT_EQ(Opened().size(), 1u);
}

// One case for each combination of the two flags, so a check that looked at only one of them would
// fail.
INSTANTIATE_TEST_SUITE_P(
    States, DiagnosticsReadiness,
    ::testing::Values(ReadinessCase{"OpenAndLoaded", kSet, kSet, 1},
                      ReadinessCase{"OpenNotLoaded", kSet, kClear, 0},
                      ReadinessCase{"LoadedFlagWithoutOpen", kClear, kSet, 0},
                      ReadinessCase{"Neither", kClear, kClear, 0}),
    [](const ::testing::TestParamInfo<ReadinessCase>& info) {
      return std::string(info.param.name);
    });

TEST_F(DiagnosticsClick, RefusedFirmwareOpensThePageWithoutIdentify) {
  // Firmware 0x0200 is shown as 2.00. The window opens such a device but does not load its
  // settings, which the two assertions below confirm before the click.
  sim::SimDevice& device = AddDevice(family::kProductId7308, u"QTX00001", 0x0200);
  TestableForm& window = StartWindow();
  ASSERT_EQ(State().DeviceOpen, kSet);
  ASSERT_EQ(State().SettingsLoaded, kClear);
  const std::size_t before = device.ReceivedReports().size();
  window.Diagnostics_Click();
  EXPECT_TRUE(ReportsSince(device, before).empty());
  EXPECT_EQ(device.BlinkCount(), 0);
  ASSERT_EQ(Opened().size(), 1u);
  EXPECT_EQ(Opened()[0].rfind(std::string(kPage) + "&sn=QTX00001&", 0), 0u);
  EXPECT_NE(Opened()[0].find("&fw=2.00&"), std::string::npos);
}

// Missing texts are sent as empty values and missing numbers as 0, so the keys up to os stay in
// place. Without a firmware version no key follows os.
TEST_F(DiagnosticsClick, NoDeviceStillOpensThePage) {
  TestableForm& window = StartWindow();
  ASSERT_EQ(State().DeviceOpen, kClear);
  window.Diagnostics_Click();
  ASSERT_EQ(Opened().size(), 1u);
  EXPECT_EQ(Opened()[0], std::string(kPage) +
                             "&sn=&lat=&lon=&alt=0&fw=&sat=0&cno=0&f1out=&f2out=&flags=0&fll=0"
                             "&tcxo=0" + kWindows11Os);
}

// ----- Focus -----

TEST_F(DiagnosticsClick, EnabledOut1FreqGetsTheFocusWithTheCaretAtItsEnd) {
  AddDevice();
  TestableForm& window = StartWindow();
  ASSERT_TRUE(window.Out1Freq->isEnabled());
  ASSERT_FALSE(window.Out1Freq->text().isEmpty());
  // Focus and caret start in the wrong place, so the checks below can pass only if the click moves
  // both.
  window.Out2Freq->setFocus();
  window.Out1Freq->setCursorPosition(0);
  window.Diagnostics_Click();
  // focusWidget remembers the child that last took the focus in this window, so the check does not
  // need the window to be active on the desktop.
  EXPECT_EQ(window.focusWidget(), window.Out1Freq);
  EXPECT_EQ(window.Out1Freq->cursorPosition(), window.Out1Freq->text().size());
}

TEST_F(DiagnosticsClick, DisabledOut1FreqIsLeftAlone) {
  AddDevice();
  TestableForm& window = StartWindow();
  // The caret is also put at 0, because moving it without moving the focus would count as touching
  // the box.
  window.Out1Freq->setEnabled(false);
  window.Out2Freq->setFocus();
  window.Out1Freq->setCursorPosition(0);
  window.Diagnostics_Click();
  EXPECT_EQ(window.focusWidget(), window.Out2Freq);
  EXPECT_EQ(window.Out1Freq->cursorPosition(), 0);
}

// ----- The button itself -----

TEST_F(DiagnosticsClick, MouseClickOnTheButtonOpensThePageAndBlinks) {
  sim::SimDevice& device = AddDevice();
  TestableForm& window = StartWindow();
  ASSERT_TRUE(window.Diagnostics->isEnabled());
  QTest::mouseClick(window.Diagnostics, Qt::LeftButton);
  EXPECT_EQ(Opened().size(), 1u);
  // An absolute count: it also shows that starting the window did not make the device blink.
  EXPECT_EQ(device.BlinkCount(), 1);
}

// Qt does not deliver clicks to a disabled button. A direct call to Diagnostics_Click without a
// device does open the page, so here the disabled state alone holds it back.
TEST_F(DiagnosticsClick, ButtonIsDeadWithoutADevice) {
  TestableForm& window = StartWindow();
  ASSERT_FALSE(window.Diagnostics->isEnabled());
  QTest::mouseClick(window.Diagnostics, Qt::LeftButton);
  EXPECT_TRUE(Opened().empty());
}

}  // namespace
}  // namespace qtx::testing
