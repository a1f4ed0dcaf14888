// The window follows settings another program changed: a command-line session on the same
// simulated bus, or the device's state changed behind the window's back, shows in the window at
// its next look at the device, and a click from the stale view never leaves the device with
// OUT1 low power beside 1PPS or NMEA.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <functional>
#include <sstream>
#include <vector>

#include "ctl_app.h"
#include "ctl_context.h"
#include "support/window_fixture.h"

namespace qtx::testing {
namespace {

using Bytes = std::vector<uint8_t>;

class WindowFollowsDevice : public WindowTest {
 protected:
  void SetUp() override {
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    device = &AddDevice();
    StartWindow();
    // The tests look at the device when they say so.
    form->Timer->stop();
    form->SettingsWatch->stop();
    ASSERT_EQ(State().SettingsLoaded, kSet);
  }

  // Another program: qtx-gpsdoctl's command line on the same bus and clock.
  int OtherProgram(const QStringList& arguments) {
    std::ostringstream out;
    std::ostringstream err;
    ctl::CtlContext context(sim.bus, sim.clock, [this] { return sim.clock.NowMs(); }, out, err,
                            true);
    const int code =
        ctl::RunCommandLine(QStringList{QStringLiteral("qtx-gpsdoctl")} + arguments, context);
    EXPECT_EQ(code, 0) << err.str();
    return code;
  }

  // Whether any report the device received switched OUT1 low power (13) or a mode (12, 15) on.
  bool Received(uint8_t code, uint8_t value) const {
    for (const Bytes& report : device->ReceivedReports()) {
      if (report.size() > 2 && report[1] == code && report[2] == value) return true;
    }
    return false;
  }

  sim::SimDevice* device = nullptr;
};

TEST_F(WindowFollowsDevice, TheWatchLooksEveryFewSecondsWhileTheWindowRuns) {
  form->SettingsWatch->start();
  EXPECT_TRUE(form->SettingsWatch->isActive());
  EXPECT_GE(form->SettingsWatch->interval(), 2000);
  EXPECT_LE(form->SettingsWatch->interval(), 5000);
  CloseWindow();
  EXPECT_FALSE(form->SettingsWatch->isActive());
}

// The timer is what runs the look: with a short interval the window follows on its own.
TEST_F(WindowFollowsDevice, TheTimerRunsTheLook) {
  OtherProgram({"set", "fll=on"});
  form->SettingsWatch->setInterval(20);
  form->SettingsWatch->start();
  EXPECT_TRUE(QTest::qWaitFor([this] { return TestableForm::Value(form->FLL) == 1; }, 5000));
}

struct OtherProgramCase {
  const char* name;
  QStringList arguments;
  std::function<void(sim::DeviceSettings&)> before;  // the device's state before the command
  std::function<void(TestableForm&)> expect;
};

void PrintTo(const OtherProgramCase& c, std::ostream* os) { *os << c.name; }

class AnotherProgramsCommand : public WindowFollowsDevice,
                               public ::testing::WithParamInterface<OtherProgramCase> {};

TEST_P(AnotherProgramsCommand, ShowsAtTheNextLookWithTheRulesOfTheNewState) {
  const OtherProgramCase& c = GetParam();
  if (c.before) {
    c.before(device->Settings());
    form->LoadDeviceSettings();  // the window shows the starting state first
  }
  OtherProgram(c.arguments);
  form->SettingsWatch_Timer();
  c.expect(*form);
  EXPECT_FALSE(device->Settings().ppsMode && device->Settings().out1LowPower);
}

const OtherProgramCase kOtherProgramCases[] = {
    {"1PPS on",
     {"set", "pps=on"},
     nullptr,
     [](TestableForm& w) {
       EXPECT_EQ(TestableForm::Value(w.PPS), 1);
       EXPECT_EQ(w.Out1Freq->text(), QStringLiteral("1PPS"));
       EXPECT_FALSE(w.Out1Freq->isEnabled());
       EXPECT_FALSE(w.Out1power->isEnabled());
       EXPECT_FALSE(w.NMEA->isEnabled());
     }},
    {"1PPS on while low power was on",
     {"set", "pps=on"},
     [](sim::DeviceSettings& s) { s.out1LowPower = true; },
     [](TestableForm& w) {
       EXPECT_EQ(TestableForm::Value(w.PPS), 1);
       EXPECT_EQ(TestableForm::Value(w.Out1power), 0);
       EXPECT_FALSE(w.Out1power->isEnabled());
     }},
    {"a frequency and FLL",
     {"set", "out1=12345678.5", "fll=on"},
     nullptr,
     [](TestableForm& w) {
       EXPECT_EQ(w.Out1Freq->text(), QStringLiteral("12345678.5"));
       EXPECT_EQ(TestableForm::Value(w.FLL), 1);
     }},
    {"a factory reset",
     {"factory-reset", "--yes"},
     [](sim::DeviceSettings& s) {
       s.fllMode = true;
       s.dynamicModel = 8;
       s.out2 = {0, 5'000'000};
     },
     // FLL off, stationary and 10 MHz: the window showed FLL, airborne and 5 MHz before.
     [](TestableForm& w) {
       EXPECT_EQ(TestableForm::Value(w.FLL), 0);
       EXPECT_EQ(w.dynmodel->currentIndex(), 0);
       EXPECT_EQ(w.Out2Freq->text(), QStringLiteral("10000000"));
     }},
};

INSTANTIATE_TEST_SUITE_P(Cases, AnotherProgramsCommand, ::testing::ValuesIn(kOtherProgramCases));

TEST_F(WindowFollowsDevice, AnUnchangedDeviceCostsOneReadAndNothingElse) {
  const int reads = device->GetFeatureCount();
  const std::size_t reports = device->ReceivedReports().size();
  form->SettingsWatch_Timer();
  form->SettingsWatch_Timer();
  EXPECT_EQ(device->GetFeatureCount(), reads + 2);
  EXPECT_EQ(device->ReceivedReports().size(), reports);
}

TEST_F(WindowFollowsDevice, LowPowerClickedBeforeTheWindowSawThe1ppsSendsNothingAndReloads) {
  ASSERT_TRUE(form->Out1power->isEnabled());
  device->Settings().ppsMode = true;  // another program, not yet seen
  const std::size_t reports = device->ReceivedReports().size();
  TestableForm::SetValue(form->Out1power, 1);
  EXPECT_FALSE(Received(0x0D, 0x01));
  EXPECT_FALSE(device->Settings().out1LowPower);
  EXPECT_EQ(TestableForm::Value(form->PPS), 1);
  EXPECT_EQ(TestableForm::Value(form->Out1power), 0);
  EXPECT_FALSE(form->Out1power->isEnabled());
  // What the reload sent is the load's: the receiver's three message rates.
  EXPECT_EQ(device->ReceivedReports().size(), reports + 3);
}

TEST_F(WindowFollowsDevice, OnePpsClickedBeforeTheWindowSawLowPowerSendsNothingAndReloads) {
  device->Settings().out1LowPower = true;  // another program, not yet seen
  TestableForm::SetValue(form->PPS, 1);
  EXPECT_FALSE(Received(0x0C, 0x01));
  EXPECT_FALSE(device->Settings().ppsMode);
  EXPECT_EQ(TestableForm::Value(form->PPS), 0);
  EXPECT_EQ(TestableForm::Value(form->Out1power), 1);
  EXPECT_TRUE(form->Out1power->isEnabled());
}

TEST_F(WindowFollowsDevice, LowPowerClickedOnAnUnchangedDeviceIsSentAsBefore) {
  TestableForm::SetValue(form->Out1power, 1);
  EXPECT_TRUE(Received(0x0D, 0x01));
  EXPECT_TRUE(device->Settings().out1LowPower);
}

TEST_F(WindowFollowsDevice, AFrequencyBeingTypedIsLeftAloneUntilItIsSet) {
  form->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
  form->Out2Freq->setFocus();
  form->Out2Freq->selectAll();
  QTest::keyClicks(form->Out2Freq, QStringLiteral("2500000"));
  device->Settings().fllMode = true;  // another program

  const int reads = device->GetFeatureCount();
  form->SettingsWatch_Timer();
  EXPECT_EQ(device->GetFeatureCount(), reads);
  EXPECT_EQ(form->Out2Freq->text(), QStringLiteral("2500000"));
  EXPECT_EQ(TestableForm::Value(form->FLL), 0);

  QTest::keyClick(form->Out2Freq, Qt::Key_Return);
  form->SettingsWatch_Timer();
  EXPECT_EQ(TestableForm::Value(form->FLL), 1);
  EXPECT_EQ(form->Out2Freq->text(), QStringLiteral("2500000"));
}

TEST_F(WindowFollowsDevice, AReloadLeavesTheKeyboardFocusWhereItWas) {
  form->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
  form->GNSS_Galileo->setFocus();
  device->Settings().dynamicModel = 8;  // another program
  form->SettingsWatch_Timer();
  EXPECT_EQ(form->dynmodel->currentIndex(), 2);
  EXPECT_TRUE(form->GNSS_Galileo->hasFocus());
}

TEST_F(WindowFollowsDevice, ALoadWhoseReadFailedIsDoneAgainOnceTheDeviceAnswers) {
  device->Settings().fllMode = true;
  device->Faults().getFeatureFails = true;
  form->LoadDeviceSettings();
  ASSERT_EQ(TestableForm::Value(form->FLL), 0);
  form->SettingsWatch_Timer();  // still failing: nothing changes
  EXPECT_EQ(TestableForm::Value(form->FLL), 0);
  device->Faults().getFeatureFails = false;
  form->SettingsWatch_Timer();
  EXPECT_EQ(TestableForm::Value(form->FLL), 1);
}

TEST_F(WindowFollowsDevice, NoLookWhileNoDeviceIsLoaded) {
  sim.bus.Unplug(*device);
  Tick();  // the failed read loses the device
  ASSERT_EQ(State().DeviceOpen, kClear);
  const int reads = device->GetFeatureCount();
  form->SettingsWatch_Timer();
  EXPECT_EQ(device->GetFeatureCount(), reads);
}

}  // namespace
}  // namespace qtx::testing
