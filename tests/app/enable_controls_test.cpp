// Switching the window between its no-device and device-ready looks: the firmware gates, the
// OUT1 mode rules, the single-output model and the clearing of what was shown.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "satellite_chart_view.h"
#include "device/device_family.h"
#include "support/window_fixture.h"

namespace qtx::testing {
namespace {

// Sets a box without running its handling, to arrange a starting state.
void Preset(QCheckBox* box, bool checked) {
  // The blocker holds back the box's signals until the function returns, so handlers connected to
  // them, which can enable other controls or send a report, do not run while a test is still
  // arranging its start.
  const QSignalBlocker blocker(box);
  box->setChecked(checked);
}

// Drives EnableDeviceControls on a window that is built but not started, with the state a device
// would supply written in by hand. The product ID defaults to the two-output model, and tests of
// the single-output model overwrite it before the call.
class EnableControlsTest : public WindowTest {
 protected:
  void SetUp() override {
    BuildWindow();
    State().DeviceAttributes.ProductID = family::kProductId7308;
  }

  // Sets the version the gates compare. The minor number holds its decimal digits as hex digits,
  // so 1.10 is passed as 0x10, which is 16 and ranks above 0x08.
  void Firmware(int16_t major, int16_t minor) {
    State().FirmwareMajor = major;
    State().FirmwareMinor = minor;
  }

  // The pointers belong to the window held in form at the time of the call, so a loop that builds
  // a new window must ask for them again.
  std::vector<QCheckBox*> GnssBoxes() const {
    return {form->GNSS_GPS, form->GNSS_SBAS, form->GNSS_Galileo, form->GNSS_BeiDou,
            form->GNSS_GLONASS};
  }
  // Tells whether the widget would show if the window did. Plain isVisible() would also need the
  // window itself to be on screen.
  bool Shown(const QWidget* widget) const { return widget->isVisibleTo(form.get()); }
};

// ----- Firmware gates -----

TEST_F(EnableControlsTest, FirmwareGatesWhenEnabling) {
  struct Case {
    std::string name;
    int16_t major;
    int16_t minor;
    bool gnss;      // dynamic model and GNSS boxes enabled
    bool nmea;      // NMEA enabled afterwards, from disabled before
    bool lowPower;  // both low-power boxes enabled
  };
  // Each gate has a row on both sides of its threshold: low power opens at 1.3, GNSS at 1.7 and
  // NMEA at 1.8. The last two rows show the gates belong to major version 1: 0.0 and 2.9 get GNSS
  // and low power, yet NMEA stays as it was, even though minor 9 is above 8.
  const std::vector<Case> cases = {
      {"1.0", 1, 0x00, false, false, false},
      {"1.2", 1, 0x02, false, false, false},
      {"1.3", 1, 0x03, false, false, true},
      {"1.5", 1, 0x05, false, false, true},
      {"1.6", 1, 0x06, false, false, true},
      {"1.7", 1, 0x07, true, false, true},
      {"1.8", 1, 0x08, true, true, true},
      {"1.10 is minor 16", 1, 0x10, true, true, true},
      {"no firmware read yet", 0, 0x00, true, false, true},
      {"later major", 2, 0x09, true, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BuildWindow();
    Firmware(c.major, c.minor);
    // A request equal to the last state is ignored, so the last state must be clear for the
    // enabling below to run at all.
    State().LastEnableState = kClear;
    // Starting from disabled means an enabled NMEA box afterwards can only come from the call.
    form->NMEA->setEnabled(false);
    form->EnableDeviceControls(kSet);
    EXPECT_EQ(State().LastEnableState, kSet);
    EXPECT_EQ(form->dynmodel->isEnabled(), c.gnss);
    EXPECT_EQ(form->dynmodel_label->isEnabled(), c.gnss);
    for (QCheckBox* box : GnssBoxes()) {
      EXPECT_EQ(box->isEnabled(), c.gnss) << box->objectName().toStdString();
    }
    EXPECT_EQ(form->NMEA->isEnabled(), c.nmea);
    EXPECT_EQ(form->Out1power->isEnabled(), c.lowPower);
    EXPECT_EQ(form->Out2power->isEnabled(), c.lowPower);
  }
}

TEST_F(EnableControlsTest, BeforeOneSevenTheGnssBoxesAreClearedAndTheListEmptied) {
  Firmware(1, 5);
  // The boxes are checked without their handling, because that of BeiDou and GLONASS changes the
  // enabled state of the others.
  for (QCheckBox* box : GnssBoxes()) Preset(box, true);
  TestableForm::ListAddItem(form->dynmodel, QStringLiteral("Stationary"));
  // The counterpart of the table above, where NMEA started disabled: below 1.8 the call leaves the
  // box in whichever state it finds it.
  form->NMEA->setEnabled(true);
  form->EnableDeviceControls(kSet);
  for (QCheckBox* box : GnssBoxes()) {
    EXPECT_FALSE(box->isChecked()) << box->objectName().toStdString();
    // Clearing BeiDou or GLONASS re-enables the others in their handling; they still end disabled.
    EXPECT_FALSE(box->isEnabled()) << box->objectName().toStdString();
  }
  EXPECT_EQ(form->dynmodel->count(), 0);
  EXPECT_FALSE(form->dynmodel->isEnabled());
  EXPECT_TRUE(form->NMEA->isEnabled());  // not touched before 1.8
  EXPECT_TRUE(form->Out1power->isEnabled());
  EXPECT_TRUE(form->Out2power->isEnabled());
}

TEST_F(EnableControlsTest, EnablingSwitchesOnTheDeviceControlsAndShowsTheStatus) {
  Firmware(1, 8);
  form->EnableDeviceControls(kSet);
  for (QWidget* control : std::vector<QWidget*>{
           form->Label1, form->Label2, form->Label3, form->Label4, form->Label5, form->Label6,
           form->Label7, form->Label8, form->Label9, form->Label12, form->Label13,
           form->lblProduct, form->lblManuf, form->UTC, form->GPSposition, form->OUT1EN,
           form->FLL, form->PPS, form->Out1Freq, form->FindFreq, form->Diagnostics,
           form->Factory, form->PicSat}) {
    EXPECT_TRUE(control->isEnabled()) << control->objectName().toStdString();
  }
  EXPECT_TRUE(Shown(form->Status));
  // The average bar is not a widget, so its own visible flag is read instead of asking Shown().
  EXPECT_TRUE(form->Sat_average.visible);
  // Left to loading settings and to the device list.
  EXPECT_FALSE(form->SerNo->isEnabled());
}

// ----- OUT1 modes -----

TEST_F(EnableControlsTest, OutOneModeRules) {
  struct Case {
    std::string name;
    bool pps;
    bool nmea;
    QString out1Text;
    bool ppsEnabled;
    bool nmeaEnabled;
    bool frequencyEnabled;  // Out1Freq and FindFreq
    bool lowPowerEnabled;
  };
  // Either mode takes OUT1 away from the frequency and low-power controls and also locks the other
  // mode's box. With both checked, each locks the other, so neither box can be changed, and the
  // NMEA caption wins.
  const std::vector<Case> cases = {
      {"neither", false, false, "1000000000", true, true, true, true},
      {"1PPS", true, false, "1PPS", true, false, false, false},
      {"NMEA", false, true, "NMEA", false, true, false, false},
      {"both", true, true, "NMEA", false, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BuildWindow();
    State().DeviceAttributes.ProductID = family::kProductId7308;
    Firmware(1, 8);
    form->Out1Freq->setText(QStringLiteral("1000000000"));
    // Disabled beforehand, so the row with neither mode shows that the call enables the frequency
    // controls and does not merely leave them alone.
    form->Out1Freq->setEnabled(false);
    form->FindFreq->setEnabled(false);
    Preset(form->PPS, c.pps);
    Preset(form->NMEA, c.nmea);
    // Checked in every row, so that the call has something to clear when a mode is on.
    Preset(form->Out1power, true);
    form->EnableDeviceControls(kSet);
    EXPECT_EQ(form->Out1Freq->text(), c.out1Text);
    EXPECT_EQ(form->PPS->isEnabled(), c.ppsEnabled);
    EXPECT_EQ(form->NMEA->isEnabled(), c.nmeaEnabled);
    EXPECT_EQ(form->Out1Freq->isEnabled(), c.frequencyEnabled);
    EXPECT_EQ(form->FindFreq->isEnabled(), c.frequencyEnabled);
    EXPECT_EQ(form->Out1power->isEnabled(), c.lowPowerEnabled);
    // Low power stays checked only in the row with neither mode; the other three rows clear it.
    EXPECT_EQ(form->Out1power->isChecked(), !(c.pps || c.nmea));
    // The OUT1 modes have no effect on the low-power box of OUT2.
    EXPECT_TRUE(form->Out2power->isEnabled());
  }
}

TEST_F(EnableControlsTest, ClearingLowPowerIn1ppsModeRunsItsHandlingWhichTellsTheDevice) {
  sim::SimDevice& device = AddDevice(family::kProductId7308, u"SN", 0x0108);
  StartWindow();
  ASSERT_EQ(State().SettingsLoaded, kSet);
  // Both boxes are set silently, so the device hears nothing of the arrangement and the only
  // report counted later is the one the call causes.
  Preset(form->PPS, true);
  Preset(form->Out1power, true);
  // Starting the window has already enabled the controls, so without this the second enabling
  // would be dropped as a repeat.
  State().LastEnableState = kClear;
  const std::size_t before = device.ReceivedReports().size();
  form->EnableDeviceControls(kSet);
  // Exactly one report is expected: code 13 in its second byte, followed by the value 0 for the
  // cleared box.
  EXPECT_EQ(ReportsSince(device, before),
            std::vector<std::vector<uint8_t>>{Report({0x00, 13, 0x00})});
  EXPECT_FALSE(form->Out1power->isChecked());
}

// ----- Single-output model -----

TEST_F(EnableControlsTest, TheSingleOutputModelHasNoSecondOutputNoPpsAndNoNmea) {
  State().DeviceAttributes.ProductID = family::kProductId7310;
  Firmware(1, 8);
  // These are enabled first so that finding them disabled proves the call did it. Firmware 1.8
  // would allow NMEA, so here the model overrides the firmware gate.
  for (QWidget* w : std::vector<QWidget*>{form->Out2Freq, form->FindFreq2, form->NMEA}) {
    w->setEnabled(true);
  }
  form->EnableDeviceControls(kSet);
  for (QWidget* w : std::vector<QWidget*>{form->Out2Freq, form->FindFreq2, form->NMEA,
                                          form->Out2power, form->PPS}) {
    EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
  }
  EXPECT_TRUE(form->Out1power->isEnabled());
  EXPECT_TRUE(form->FLL->isEnabled());
}

TEST_F(EnableControlsTest, SecondOutputIsDisabledWithTheOtherControlsAndLeftToLoadingWhenEnabling) {
  struct Case {
    const char* name;
    uint16_t productId;
    Flag request;
    bool out2Enabled;
  };
  const std::vector<Case> cases = {
      {"two outputs, disabling", family::kProductId7308, kClear, false},
      {"single output, disabling", family::kProductId7310, kClear, false},
      // Loading enabled OUT2 for the two-output model before it asks for the enabled look.
      {"two outputs, enabling", family::kProductId7308, kSet, true},
      {"single output, enabling", family::kProductId7310, kSet, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BuildWindow();
    State().DeviceAttributes.ProductID = c.productId;
    // The last state is set to the opposite of the request, so that every row is a real change.
    State().LastEnableState = c.request == kSet ? kClear : kSet;
    // Both OUT2 controls start enabled. In the row for two outputs, enabling, they stay so because
    // the call does not touch them; in the other three it must switch them off.
    form->Out2Freq->setEnabled(true);
    form->FindFreq2->setEnabled(true);
    form->EnableDeviceControls(c.request);
    EXPECT_EQ(form->Out2Freq->isEnabled(), c.out2Enabled);
    EXPECT_EQ(form->FindFreq2->isEnabled(), c.out2Enabled);
  }
}

// ----- Disabling -----

TEST_F(EnableControlsTest, DisablingEmptiesWhatWasShownAndHidesTheStatusAndTheList) {
  Firmware(1, 8);
  // Enabling first makes the later disabling a change of state, with controls that are really on
  // to be switched off.
  form->EnableDeviceControls(kSet);
  for (QLabel* label : {form->lblProduct, form->lblManuf, form->lblVersion,
                        form->lblSerialNumber, form->UTC, form->GPSposition, form->Status}) {
    label->setText(QStringLiteral(" shown"));
  }
  form->Out1Freq->setText(QStringLiteral("10000000"));
  form->Out2Freq->setText(QStringLiteral("20000000"));
  TestableForm::ListAddItem(form->dynmodel, QStringLiteral("Stationary"));
  form->SerNo->setVisible(true);
  // Two different heights tell the bars apart: disabling sets the average from 700 to 0 but leaves
  // satellite bar 3 at 400.
  form->Sat_average.height = 700;
  form->Sat[3].height = 400;

  form->EnableDeviceControls(kClear);

  EXPECT_EQ(State().LastEnableState, kClear);
  for (QLabel* label : {form->lblProduct, form->lblManuf, form->lblVersion,
                        form->lblSerialNumber, form->UTC, form->GPSposition, form->Status}) {
    EXPECT_EQ(label->text(), QString()) << label->objectName().toStdString();
  }
  EXPECT_EQ(form->Out1Freq->text(), QString());
  EXPECT_EQ(form->Out2Freq->text(), QString());
  EXPECT_EQ(form->dynmodel->count(), 0);
  EXPECT_FALSE(Shown(form->SerNo));
  EXPECT_FALSE(Shown(form->Status));
  EXPECT_FALSE(form->Sat_average.visible);
  EXPECT_EQ(form->Sat_average.height, 0);
  EXPECT_EQ(form->Sat[3].height, 400);  // the bars are the poll loop's to flatten
  for (QWidget* control : std::vector<QWidget*>{form->OUT1EN, form->FLL, form->PPS, form->NMEA,
                                                form->Out1Freq, form->FindFreq, form->Factory,
                                                form->Diagnostics, form->PicSat, form->Out1power,
                                                form->Out2power, form->GNSS_GPS, form->dynmodel}) {
    EXPECT_FALSE(control->isEnabled()) << control->objectName().toStdString();
  }
}

TEST_F(EnableControlsTest, ASecondRequestForTheSameStateChangesNothing) {
  // Makes the first disabling count as a change. It leaves the last state clear, which turns the
  // second one into the repeat under test.
  State().LastEnableState = kSet;
  Firmware(1, 8);
  form->EnableDeviceControls(kClear);
  // Firmware, captions and controls change; a repeated disable must leave all of it.
  Firmware(1, 2);
  // Each value set from here on is one that a disabling which really ran would empty, hide or
  // switch off, so any that is lost shows the repeat was not ignored.
  form->lblManuf->setText(QStringLiteral(" kept"));
  form->Out1Freq->setText(QStringLiteral("5"));
  form->Status->setVisible(true);
  form->FLL->setEnabled(true);
  form->GNSS_GPS->setEnabled(true);
  form->Out1power->setEnabled(true);
  TestableForm::ListAddItem(form->dynmodel, QStringLiteral("Stationary"));

  form->EnableDeviceControls(kClear);

  EXPECT_EQ(form->lblManuf->text(), QStringLiteral(" kept"));
  EXPECT_EQ(form->Out1Freq->text(), QStringLiteral("5"));
  EXPECT_TRUE(Shown(form->Status));
  EXPECT_TRUE(form->FLL->isEnabled());
  EXPECT_TRUE(form->GNSS_GPS->isEnabled());
  EXPECT_TRUE(form->Out1power->isEnabled());
  // The first disabling emptied the list, so the one entry is the one added between the two calls.
  EXPECT_EQ(form->dynmodel->count(), 1);
}

}  // namespace
}  // namespace qtx::testing
