// The GNSS boxes' exclusion rules, the reports they send and the dynamic-model list.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QTest>
#include <string>
#include <vector>

#include "support/window_fixture.h"

namespace qtx::testing {
namespace {

using Reports = std::vector<std::vector<uint8_t>>;

// Drives the five GNSS boxes and the dynamic-model list on a window and checks what the boxes
// show, the mask or code kept in the state, and the reports the simulated device receives. SetUp
// fills the state by hand; Set and Select then act on the form and return just the reports that
// action caused. GLONASS and BeiDou may be ticked together only while GPS, SBAS and Galileo are
// clear. Clearing a box can run its handler inside another's, so the count and order of reports
// matter.
class GnssSelectionTest : public WindowTest {
 protected:
  // A window whose device is open with its settings loaded, set up without loading them, so
  // that every report the device receives comes from the boxes under test.
  void SetUp() override {
    device = &AddDevice();
    BuildWindow();
    AppState& s = State();
    s.DeviceHandle = sim.bus.Open(sim.bus.PathOf(*device), false);
    ASSERT_NE(s.DeviceHandle, kClosedHandle);
    s.Capabilities.FeatureReportLength = 65;
    s.FirmwareMajor = 1;  // the device's 1.08, as loading derives it
    s.FirmwareMinor = 8;
    s.DeviceOpen = kSet;
    s.SettingsLoaded = kSet;
    s.DeviceListReady = kSet;
  }

  // Changes a box from the program, as the user's click would, and returns what it sent.
  Reports Set(QCheckBox* box, int value) {
    // Taken before the change, so reports from earlier steps stay out of the result while those of
    // a nested handler are included.
    const std::size_t before = device->ReceivedReports().size();
    form->SetValue(box, value);
    return ReportsSince(*device, before);
  }

  Reports Select(int entry) {
    const std::size_t before = device->ReceivedReports().size();
    form->ListSelect(form->dynmodel, entry);
    return ReportsSince(*device, before);
  }

  // The order fixes the codes: entries 0, 1 and 2 send 0x02, 0x00 and 0x08.
  void FillDynamicModelList() {
    for (const char* entry : {"Stationary", "Portable", "Airborne"}) {
      form->ListAddItem(form->dynmodel, QString::fromLatin1(entry));
    }
  }

  // Enabled state of GPS, SBAS, Galileo, BeiDou, GLONASS, as "11101" (1 = enabled).
  std::string Enabled() const {
    std::string out;
    for (const QCheckBox* box : Boxes()) out += box->isEnabled() ? '1' : '0';
    return out;
  }
  // Values of the same boxes, as "10001" (1 = ticked).
  std::string Ticked() const {
    std::string out;
    for (const QCheckBox* box : Boxes()) out += box->isChecked() ? '1' : '0';
    return out;
  }
  // Returns the number of ticked boxes, not a mask: GPS with GLONASS gives 2, where the mask is
  // 0x41.
  int TickedGnssMaskOf() const {
    int n = 0;
    for (const QCheckBox* box : Boxes()) n += box->isChecked() ? 1 : 0;
    return n;
  }
  // The order here sets the positions in the strings of Enabled and Ticked.
  std::vector<const QCheckBox*> Boxes() const {
    return {form->GNSS_GPS, form->GNSS_SBAS, form->GNSS_Galileo, form->GNSS_BeiDou,
            form->GNSS_GLONASS};
  }

  sim::SimDevice* device = nullptr;
};

TEST_F(GnssSelectionTest, TickingGlonassBesideGpsClearsAndDisablesBeiDou) {
  ASSERT_EQ(Set(form->GNSS_GPS, 1), (Reports{Report({0x00, 0x03, 0x01})}));

  // GPS is 0x01 and GLONASS 0x40, so the mask is 0x41. BeiDou was already clear, so no nested run
  // adds a second report.
  EXPECT_EQ(Set(form->GNSS_GLONASS, 1), (Reports{Report({0x00, 0x03, 0x41})}));
  EXPECT_EQ(Ticked(), "10001");
  EXPECT_EQ(Enabled(), "11101");
  EXPECT_EQ(State().GnssMask, 0x41);
  EXPECT_EQ(device->Settings().gnssMask, 0x41);
}

TEST_F(GnssSelectionTest, TheLastTickedSystemCannotBeUnticked) {
  for (QCheckBox* last : {form->GNSS_GPS, form->GNSS_SBAS, form->GNSS_Galileo, form->GNSS_BeiDou,
                          form->GNSS_GLONASS}) {
    SCOPED_TRACE(last->objectName().toStdString());
    // Ticked before the others are cleared: in the other order, the box left from the previous
    // round would be the last one and refuse to clear.
    Set(last, 1);
    for (QCheckBox* other : {form->GNSS_GPS, form->GNSS_SBAS, form->GNSS_Galileo,
                             form->GNSS_BeiDou, form->GNSS_GLONASS}) {
      if (other != last) Set(other, 0);
    }
    ASSERT_EQ(TickedGnssMaskOf(), 1);
    // The user's untick of the last one: it stays ticked and nothing is sent.
    EXPECT_EQ(Set(last, 0), Reports{});
    EXPECT_TRUE(last->isChecked());
    EXPECT_TRUE(last->isEnabled());
  }
  // Through the mouse too.
  QTest::mouseClick(form->GNSS_GLONASS, Qt::LeftButton);
  EXPECT_TRUE(form->GNSS_GLONASS->isChecked());
  EXPECT_EQ(device->Settings().gnssMask, 0x40);
}

// The rule of the last system must not hold until settings are loaded; otherwise a mask of 0 read
// from the device could not be shown.
TEST_F(GnssSelectionTest, ALoadMayShowNoSystemWhenTheDeviceReportsNone) {
  Set(form->GNSS_GPS, 1);
  State().SettingsLoaded = kClear;  // as while loading
  form->SetValue(form->GNSS_GPS, 0);
  EXPECT_FALSE(form->GNSS_GPS->isChecked());
}

TEST_F(GnssSelectionTest, ClearingGlonassAgainEnablesTheOthers) {
  Set(form->GNSS_GPS, 1);
  Set(form->GNSS_GLONASS, 1);

  EXPECT_EQ(Set(form->GNSS_GLONASS, 0), (Reports{Report({0x00, 0x03, 0x01})}));
  EXPECT_EQ(Ticked(), "10000");
  EXPECT_EQ(Enabled(), "11111");
  EXPECT_EQ(State().GnssMask, 0x01);
}

// With no primary system ticked the pair may stand together, mask 0x40 | 0x08 = 0x48, and it is
// then the other three that are disabled.
TEST_F(GnssSelectionTest, GlonassWithBeiDouAloneDisablesTheOthersUntilBeiDouIsCleared) {
  EXPECT_EQ(Set(form->GNSS_GLONASS, 1), (Reports{Report({0x00, 0x03, 0x40})}));
  EXPECT_EQ(Enabled(), "11111");

  EXPECT_EQ(Set(form->GNSS_BeiDou, 1), (Reports{Report({0x00, 0x03, 0x48})}));
  EXPECT_EQ(Ticked(), "00011");
  EXPECT_EQ(Enabled(), "00011");

  EXPECT_EQ(Set(form->GNSS_BeiDou, 0), (Reports{Report({0x00, 0x03, 0x40})}));
  EXPECT_EQ(Ticked(), "00001");
  EXPECT_EQ(Enabled(), "11111");
  EXPECT_EQ(State().GnssMask, 0x40);
}

TEST_F(GnssSelectionTest, BeiDouBesideGpsClearsAndDisablesGlonass) {
  Set(form->GNSS_GPS, 1);
  EXPECT_EQ(Set(form->GNSS_BeiDou, 1), (Reports{Report({0x00, 0x03, 0x09})}));
  EXPECT_EQ(Enabled(), "11110");

  // A further primary system keeps the pair apart and sends the whole selection.
  EXPECT_EQ(Set(form->GNSS_SBAS, 1), (Reports{Report({0x00, 0x03, 0x0B})}));
  EXPECT_EQ(Ticked(), "11010");
  EXPECT_EQ(Enabled(), "11110");
}

struct PrimaryBoxCase {
  const char* name;
  // A pointer to member, because the parameters are built before any window exists; Box applies it
  // to the current form.
  QCheckBox* frmMain::*box;
  uint8_t bit;
};

// GnssSelectionTest already brings the GoogleTest base class, so only the parameter interface is
// added; TestWithParam would bring a second one.
class PrimaryBoxTest : public GnssSelectionTest,
                       public ::testing::WithParamInterface<PrimaryBoxCase> {
 protected:
  QCheckBox* Box() { return form.get()->*GetParam().box; }
};

TEST_P(PrimaryBoxTest, ClearingTheLastSystemKeepsItTickedAndSendsNoEmptySelection) {
  Set(Box(), 1);
  const uint8_t mask = State().GnssMask;
  // As the no-device look leaves them.
  form->GNSS_BeiDou->setEnabled(false);
  form->GNSS_GLONASS->setEnabled(false);

  EXPECT_EQ(Set(Box(), 0), Reports{});
  EXPECT_TRUE(Box()->isChecked());
  EXPECT_EQ(State().GnssMask, mask);
  EXPECT_NE(device->Settings().gnssMask, 0x00);
}

// For GPS: the box is ticked, then clearing BeiDou runs BeiDou's handler, which already sees GPS
// with GLONASS and sends 0x41; control returns and the outer handler sends 0x41 again. SetValue
// works although the pair has disabled the box.
TEST_P(PrimaryBoxTest, TickingItBesideGlonassAndBeiDouClearsBeiDouInANestedRun) {
  Set(form->GNSS_GLONASS, 1);
  Set(form->GNSS_BeiDou, 1);
  ASSERT_EQ(Enabled(), "00011");

  // BeiDou's own handling sends first, then the outer handling sends the same final selection.
  const uint8_t mask = static_cast<uint8_t>(0x40 | GetParam().bit);
  EXPECT_EQ(Set(Box(), 1), (Reports{Report({0x00, 0x03, mask}), Report({0x00, 0x03, mask})}));
  EXPECT_FALSE(form->GNSS_BeiDou->isChecked());
  EXPECT_FALSE(form->GNSS_BeiDou->isEnabled());
  EXPECT_TRUE(form->GNSS_GLONASS->isChecked());
  EXPECT_TRUE(form->GNSS_GLONASS->isEnabled());
  EXPECT_TRUE(form->GNSS_GPS->isEnabled());
  EXPECT_TRUE(form->GNSS_SBAS->isEnabled());
  EXPECT_TRUE(form->GNSS_Galileo->isEnabled());
  EXPECT_EQ(State().GnssMask, mask);
}

INSTANTIATE_TEST_SUITE_P(
    EachPrimarySystem, PrimaryBoxTest,
    ::testing::Values(PrimaryBoxCase{"GPS", &frmMain::GNSS_GPS, 0x01},
                      PrimaryBoxCase{"SBAS", &frmMain::GNSS_SBAS, 0x02},
                      PrimaryBoxCase{"Galileo", &frmMain::GNSS_Galileo, 0x04}),
    [](const ::testing::TestParamInfo<PrimaryBoxCase>& info) { return info.param.name; });

// The first four ticks add 0x01, 0x02, 0x04 and 0x08 up to 0x0F; GLONASS then swaps 0x08 for 0x40,
// giving 0x47, so five ticks make six reports.
TEST_F(GnssSelectionTest, TickingAllFiveInTurnEndsWithBeiDouShutOut) {
  Reports sent;
  for (QCheckBox* box : {form->GNSS_GPS, form->GNSS_SBAS, form->GNSS_Galileo, form->GNSS_BeiDou,
                         form->GNSS_GLONASS}) {
    for (auto& report : Set(box, 1)) sent.push_back(report);
  }
  // GLONASS, ticked while disabled, clears BeiDou in a nested run; both runs send 0x47.
  EXPECT_EQ(sent, (Reports{Report({0x00, 0x03, 0x01}), Report({0x00, 0x03, 0x03}),
                           Report({0x00, 0x03, 0x07}), Report({0x00, 0x03, 0x0F}),
                           Report({0x00, 0x03, 0x47}), Report({0x00, 0x03, 0x47})}));
  EXPECT_EQ(Ticked(), "11101");
  EXPECT_EQ(Enabled(), "11101");
  EXPECT_EQ(State().GnssMask, 0x47);
}

TEST_F(GnssSelectionTest, DynamicModelEntriesSendTheirCodes) {
  struct Case {
    const char* name;
    int entry;
    uint8_t code;
  };
  FillDynamicModelList();
  // Starts away from entry 0 and ends on it, because the last check selects entry 0 again and
  // expects no report.
  for (const Case& c : {Case{"Airborne", 2, 0x08}, Case{"Portable", 1, 0x00},
                        Case{"Stationary", 0, 0x02}}) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Select(c.entry), (Reports{Report({0x00, 0x04, c.code})}));
    EXPECT_EQ(State().DynamicModelCode, c.code);
  }
  // Selecting the entry already selected runs nothing.
  EXPECT_TRUE(Select(0).empty());
}

TEST_F(GnssSelectionTest, DynamicModelWithoutSelectionSendsStationary) {
  State().DynamicModelCode = 8;
  const std::size_t before = device->ReceivedReports().size();
  // The list is empty and the handler is called directly, so there is no selection to read and
  // 0x02 is the fallback.
  form->dynmodel_Click();
  EXPECT_EQ(ReportsSince(*device, before), (Reports{Report({0x00, 0x04, 0x02})}));
  EXPECT_EQ(State().DynamicModelCode, 0x02);
}

TEST_F(GnssSelectionTest, BeforeLoadingOrWithoutTheSettingTheRulesApplyButNothingIsSent) {
  struct Case {
    const char* name;
    Flag deviceOpen;
    Flag settingsLoaded;
    int16_t firmwareMinor;
  };
  for (const Case& c : {Case{"settings not loaded", kSet, kClear, 8},
                        Case{"no device open", kClear, kSet, 8},
                        Case{"firmware 1.06 has no GNSS setting", kSet, kSet, 6}}) {
    SCOPED_TRACE(c.name);
    // The gate is closed before the boxes are reset, since even a reset could send, and the last
    // check demands that the device got nothing in the whole test.
    State().DeviceOpen = c.deviceOpen;
    State().SettingsLoaded = c.settingsLoaded;
    State().FirmwareMinor = c.firmwareMinor;
    for (QCheckBox* box : {form->GNSS_GPS, form->GNSS_SBAS, form->GNSS_Galileo,
                           form->GNSS_BeiDou, form->GNSS_GLONASS}) {
      form->SetValue(box, 0);
      box->setEnabled(true);
    }
    // Neither value is one that the changes below would produce (0x01 and 0x41 for the mask, 0x08
    // for the code), so a write to the state would show.
    State().GnssMask = 0x5A;
    State().DynamicModelCode = 0x07;

    EXPECT_TRUE(Set(form->GNSS_GPS, 1).empty());
    EXPECT_TRUE(Set(form->GNSS_GLONASS, 1).empty());
    EXPECT_EQ(Ticked(), "10001");
    EXPECT_EQ(Enabled(), "11101");
    EXPECT_EQ(State().GnssMask, 0x5A);

    // Without clearing, entry 2 would still be selected from the round before; selecting it again
    // runs nothing, and the check would pass for the wrong reason.
    form->ListClear(form->dynmodel);
    FillDynamicModelList();
    EXPECT_TRUE(Select(2).empty());
    EXPECT_EQ(State().DynamicModelCode, 0x07);
  }
  EXPECT_TRUE(device->ReceivedReports().empty());
}

TEST_F(GnssSelectionTest, AClearDeviceListDoesNotHoldBackTheGnssCommands) {
  State().DeviceListReady = kClear;
  EXPECT_EQ(Set(form->GNSS_SBAS, 1), (Reports{Report({0x00, 0x03, 0x02})}));
  FillDynamicModelList();
  EXPECT_EQ(Select(1), (Reports{Report({0x00, 0x04, 0x00})}));
}

// The current length counts at each send. A report needs three bytes, 0x00, the command and its
// value, so a length of 3 is enough, while 2 sends nothing and leaves the mask unchanged.
TEST_F(GnssSelectionTest, ReportLengthFollowsTheDeviceAndTooShortAReportIsNotSent) {
  State().Capabilities.FeatureReportLength = 3;
  EXPECT_EQ(Set(form->GNSS_Galileo, 1), (Reports{std::vector<uint8_t>{0x00, 0x03, 0x04}}));

  State().Capabilities.FeatureReportLength = 2;
  State().GnssMask = 0x04;
  EXPECT_TRUE(Set(form->GNSS_GPS, 1).empty());
  EXPECT_EQ(State().GnssMask, 0x04);
  FillDynamicModelList();
  EXPECT_TRUE(Select(2).empty());
}

}  // namespace
}  // namespace qtx::testing
