// Starting the window with no device attached, and what it does while it waits for one.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

#include "satellite_chart_view.h"
#include "support/window_fixture.h"

namespace qtx::testing {
namespace {

// Runs the window's start against a simulated bus that is empty, holds a foreign device or a
// matching one, or gets its device only after the start. StartWindow makes the first search; later
// searches come from calling Timer_Timer directly, so the tests need not wait for the timer.
// Results are read from the form's widgets, the flags behind State() and the bus's counts of walks
// and open handles. A device has to be on the bus before the call that is meant to find it.
class StartupTest : public WindowTest {};

TEST_F(StartupTest, WithNoDeviceTheWindowShowsWithEveryDeviceControlDisabledAndSearches) {
  StartWindow();
  EXPECT_TRUE(form->isVisible());
  EXPECT_EQ(State().DeviceOpen, kClear);
  EXPECT_EQ(State().SettingsLoaded, kClear);
  EXPECT_EQ(State().DeviceListReady, kSet);
  EXPECT_EQ(State().LastEnableState, kClear);
  EXPECT_TRUE(form->Timer->isActive());
  EXPECT_EQ(form->Timer->interval(), 100);

  const std::vector<QWidget*> deviceControls = {
      form->Label1, form->Label2, form->Label3, form->Label4, form->Label5, form->Label6,
      form->Label7, form->Label8, form->Label9, form->Label12, form->Label13, form->lblManuf, form->UTC, form->GPSposition, form->OUT1EN, form->FLL, form->PPS,
      form->NMEA, form->Out1Freq, form->FindFreq, form->Out2Freq, form->FindFreq2,
      form->Diagnostics, form->Factory, form->PicSat, form->dynmodel, form->dynmodel_label,
      form->GNSS_GPS, form->GNSS_SBAS, form->GNSS_Galileo, form->GNSS_BeiDou,
      form->GNSS_GLONASS, form->Out1power, form->Out2power, form->SerNo};
  for (QWidget* control : deviceControls) {
    // The object name goes into the message because every control in the list would fail on this
    // same line.
    EXPECT_FALSE(control->isEnabled()) << control->objectName().toStdString();
  }
  // The device caption row alone stays readable: it says why the window is empty.
  EXPECT_TRUE(form->lblProduct->isEnabled());
  EXPECT_EQ(form->lblProduct->text(), QStringLiteral(" No QTX-7306/08/10 device found"));
  EXPECT_FALSE(form->Status->isVisible());
  EXPECT_FALSE(form->SerNo->isVisible());
  EXPECT_FALSE(form->Sat_average.visible);
  EXPECT_EQ(form->lblSerialNumber->text(), QString());
  EXPECT_EQ(form->Out1Freq->text(), QString());
  EXPECT_EQ(form->Out2Freq->text(), QString());
  EXPECT_EQ(sim.bus.OpenHandleCount(), 0u);
}

TEST_F(StartupTest, WhileNoDeviceIsFoundEveryTickWalksTheInterfacesOnceAndOpensNothing) {
  sim.bus.AddForeignDevice(0x046D, 0xC31C, u"KB");
  StartWindow();
  // Counted after the start, so its own walk is left out. Five ticks must then add exactly 5;
  // separate walks for the list and the search would add 10.
  const int enumerations = sim.bus.EnumerationCount();
  for (int i = 0; i < 5; ++i) form->Timer_Timer();
  EXPECT_EQ(sim.bus.EnumerationCount(), enumerations + 5);
  EXPECT_EQ(State().DeviceOpen, kClear);
  EXPECT_EQ(sim.bus.OpenHandleCount(), 0u);
  // Fruitless searches leave the polling interval as it was.
  EXPECT_EQ(form->Timer->interval(), 100);
}

TEST_F(StartupTest, StartUpWalksTheInterfacesOnceForBothTheListAndTheSearch) {
  sim.bus.AddForeignDevice(0x046D, 0xC31C, u"KB");
  sim::SimDevice& device = AddDevice(family::kProductId7308, u"EARLY");
  StartWindow();
  EXPECT_EQ(sim.bus.EnumerationCount(), 1);
  // The list shows the device the search opened and loaded over that one walk.
  EXPECT_EQ(form->lblSerialNumber->text(), QStringLiteral(" EARLY"));
  EXPECT_EQ(State().DeviceOpen, kSet);
  EXPECT_EQ(State().SettingsLoaded, kSet);
  EXPECT_EQ(sim.bus.OpenHandleCount(device), 2u);
  // The total equals the device's own two handles, so none is held on the foreign device.
  EXPECT_EQ(sim.bus.OpenHandleCount(), 2u);
}

TEST_F(StartupTest, ADevicePluggedInLaterIsOpenedAndLoadedByTheNextTick) {
  StartWindow();
  sim::SimDevice& device = AddDevice(family::kProductId7306, u"LATE");
  form->Timer_Timer();
  EXPECT_EQ(State().DeviceOpen, kSet);
  EXPECT_EQ(sim.bus.OpenHandleCount(device), 2u);
  // The controls were already disabled, so the reload's disabling left the row as listed.
  EXPECT_EQ(form->lblSerialNumber->text(), QStringLiteral(" LATE"));
  // Shows that the settings were requested from the device and not merely flagged as loaded.
  EXPECT_GT(device.GetFeatureCount(), 0);
  // The open device holds two handles, so the window has to close before their release can be
  // checked.
  CloseWindow();
  EXPECT_TRUE(sim.bus.AllHandlesClosedOnce());
}

}  // namespace
}  // namespace qtx::testing
