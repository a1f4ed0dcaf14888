// The six switches: the command each sends, the 1PPS and NMEA window rules and the reload.
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "loaded_window.h"

namespace qtx::testing {
namespace {

using Box = QCheckBox* frmMain::*;

// The tests here open a window first, with OpenLoaded or StartWindow, then change boxes from code
// and compare what the simulated device received. Comparing complete report lists makes an extra
// report, a missing one or a wrong order fail alike.
class OutputSwitches : public LoadedWindowTest {
 protected:
  // Puts a box into a state without the device hearing of it.
  void Arrange(Box box, int value) {
    // The box's handler still runs here with SettingsLoaded clear, so window rules take effect
    // while the device keeps its old setting. Box and device can therefore disagree afterwards.
    WithoutSending([&] { TestableForm::SetValue(form.get()->*box, value); });
  }

  // Gives the braced list a concrete type. EXPECT_EQ can't deduce one from bare braces, and the
  // call's parentheses keep the commas from splitting the macro's arguments.
  static std::vector<std::vector<uint8_t>> Reports(std::initializer_list<std::vector<uint8_t>> r) {
    return r;
  }
};

// ----- One command per switch -----

struct SwitchCase {
  const char* name;
  Box box;
  // Always the opposite of after, so that the tested step is a real change of the box.
  int before;
  int after;
  std::vector<uint8_t> sent;
};
// GoogleTest finds this by argument-dependent lookup and shows the case name in failures instead
// of a dump of the bytes.
void PrintTo(const SwitchCase& c, std::ostream* os) { *os << c.name; }

// Byte 1 selects the switch and byte 2 carries its state. Off is 0x00 throughout; on is 0x01
// except for OUT1EN, which sends 0x03.
const SwitchCase kSwitchCases[] = {
    {"OutputsOn", &frmMain::OUT1EN, 0, 1, Report({0x00, 0x01, 0x03})},
    {"OutputsOff", &frmMain::OUT1EN, 1, 0, Report({0x00, 0x01, 0x00})},
    {"FllOn", &frmMain::FLL, 0, 1, Report({0x00, 0x0B, 0x01})},
    {"FllOff", &frmMain::FLL, 1, 0, Report({0x00, 0x0B, 0x00})},
    {"Out1LowPowerOn", &frmMain::Out1power, 0, 1, Report({0x00, 0x0D, 0x01})},
    {"Out1LowPowerOff", &frmMain::Out1power, 1, 0, Report({0x00, 0x0D, 0x00})},
    {"Out2LowPowerOn", &frmMain::Out2power, 0, 1, Report({0x00, 0x0E, 0x01})},
    {"Out2LowPowerOff", &frmMain::Out2power, 1, 0, Report({0x00, 0x0E, 0x00})},
};

class OneCommand : public OutputSwitches, public ::testing::WithParamInterface<SwitchCase> {};

// The low-power rows depend on the two-output model, since with a single output one box sends two
// reports. For FllOff, Arrange ticks FLL silently, then clearing it must leave exactly 00 0B 00 in
// the list.
TEST_P(OneCommand, OnTwoOutputModelSendsExactlyItsReport) {
  sim::SimDevice& device = OpenLoaded();
  Arrange(GetParam().box, GetParam().before);
  TestableForm::SetValue(form.get()->*GetParam().box, GetParam().after);
  EXPECT_EQ(device.ReceivedReports(), Reports({GetParam().sent}));
}

// The name becomes part of the test name, so it must be unique within the table and hold just
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Switches, OneCommand, ::testing::ValuesIn(kSwitchCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(OutputSwitches, UserClicksSendAndTheDeviceFollows) {
  sim::SimDevice& device = OpenLoaded();
  // A check box reacts to clicks on its indicator or label, so the click goes near the left edge
  // at mid-height; the centre of a wide box could miss. The box must also be enabled, which
  // OpenLoaded sees to.
  QTest::mouseClick(form->FLL, Qt::LeftButton, {}, QPoint(5, form->FLL->height() / 2));
  QTest::mouseClick(form->OUT1EN, Qt::LeftButton, {}, QPoint(5, form->OUT1EN->height() / 2));

  // Nothing is arranged beforehand: FLL starts clear and OUT1EN starts ticked, hence one on
  // command and one off command.
  EXPECT_EQ(device.ReceivedReports(),
            Reports({Report({0x00, 0x0B, 0x01}), Report({0x00, 0x01, 0x00})}));
  // Checks that the device acted on the reports, beyond having recorded them.
  EXPECT_TRUE(device.Settings().fllMode);
  EXPECT_FALSE(device.Settings().outputsEnabled);
}

// With one output, Out1power stands for both stages: every change sends 0x0D and then 0x0E with
// the same state, so on and off give four reports in that order.
TEST_F(OutputSwitches, SingleOutputLowPowerSetsBothStages) {
  sim::SimDevice& device = OpenLoaded(family::kSingleOutputProductId);
  TestableForm::SetValue(form->Out1power, 1);
  TestableForm::SetValue(form->Out1power, 0);
  EXPECT_EQ(device.ReceivedReports(),
            Reports({Report({0x00, 0x0D, 0x01}), Report({0x00, 0x0E, 0x01}),
                     Report({0x00, 0x0D, 0x00}), Report({0x00, 0x0E, 0x00})}));
}

struct FirmwareCase {
  const char* name;
  uint16_t productId;
  // Major version in the high byte, minor in the low byte. 0x0110 thus gives major 1 and minor 16,
  // well above the limit of 3.
  uint16_t release;
  bool lowPowerSent;
};
void PrintTo(const FirmwareCase& c, std::ostream* os) { *os << c.name; }

// 0x0102 and 0x0103 sit on either side of the limit. Rows that expect sending use the two-output
// model, because the expected one report per box doesn't hold for a single output.
const FirmwareCase kLowPowerFirmware[] = {
    {"TwoOutputs_1_02", family::kProductId7308, 0x0102, false},
    {"SingleOutput_1_02", family::kSingleOutputProductId, 0x0102, false},
    {"TwoOutputs_1_03", family::kProductId7308, 0x0103, true},
    {"TwoOutputs_1_10", family::kProductId7308, 0x0110, true},
};

class LowPowerFirmware : public OutputSwitches,
                         public ::testing::WithParamInterface<FirmwareCase> {};

TEST_P(LowPowerFirmware, SendsOnlyFromFirmware1_3) {
  sim::SimDevice& device = OpenLoaded(GetParam().productId, GetParam().release);
  // Below firmware 1.3 OpenLoaded leaves both boxes disabled, but that stops just user input. A
  // change from code still reaches the handler, so the silence can't come from the disabled state.
  TestableForm::SetValue(form->Out1power, 1);
  TestableForm::SetValue(form->Out2power, 1);
  if (GetParam().lowPowerSent) {
    EXPECT_EQ(device.ReceivedReports(),
              Reports({Report({0x00, 0x0D, 0x01}), Report({0x00, 0x0E, 0x01})}));
  } else {
    EXPECT_TRUE(device.ReceivedReports().empty());
  }
}

INSTANTIATE_TEST_SUITE_P(Releases, LowPowerFirmware, ::testing::ValuesIn(kLowPowerFirmware),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(OutputSwitches, TooShortFeatureReportSendsNothing) {
  // A switch command needs three bytes, so a report length of 2 is the longest that can't carry
  // one. Firmware 1.08 rules out the version as the reason for sending nothing.
  sim::SimDevice& device = OpenLoaded(family::kProductId7308, 0x0108, 2);
  TestableForm::SetValue(form->FLL, 1);
  TestableForm::SetValue(form->Out1power, 1);
  EXPECT_TRUE(device.ReceivedReports().empty());
}

TEST_F(OutputSwitches, ThreeByteFeatureReportCarriesASwitch) {
  sim::SimDevice& device = OpenLoaded(family::kProductId7308, 0x0108, 3);
  TestableForm::SetValue(form->FLL, 1);
  // The shortest usable length: the report must be exactly these three bytes, with nothing after
  // them.
  EXPECT_EQ(device.ReceivedReports(), Reports({std::vector<uint8_t>{0x00, 0x0B, 0x01}}));
}

// ----- 1PPS and NMEA take OUT1 over -----

struct ModeCase {
  const char* name;
  Box mode;
  // The opposite mode box, which must be locked while this mode is on.
  Box other;
  uint8_t code;
  // What the OUT1 frequency box shows in place of a frequency while the mode is on.
  const char* text;
};
void PrintTo(const ModeCase& c, std::ostream* os) { *os << c.name; }

const ModeCase kModes[] = {
    {"Pps", &frmMain::PPS, &frmMain::NMEA, 0x0C, "1PPS"},
    {"Nmea", &frmMain::NMEA, &frmMain::PPS, 0x0F, "NMEA"},
};

class ModeSwitch : public OutputSwitches, public ::testing::WithParamInterface<ModeCase> {};

// The order matters in the expected list: the mode command goes out first, then low power off as a
// consequence of it.
TEST_P(ModeSwitch, TickingForcesLowPowerOffAndLocksOut1) {
  sim::SimDevice& device = OpenLoaded();
  // Ticked with sending allowed, unlike through Arrange, so the device really is in low power and
  // the final check on its settings means something. The list is then cleared to leave just the
  // reports caused by the mode.
  TestableForm::SetValue(form->Out1power, 1);
  device.ClearReceivedReports();

  TestableForm::SetValue(form.get()->*GetParam().mode, 1);

  EXPECT_EQ(device.ReceivedReports(),
            Reports({Report({0x00, GetParam().code, 0x01}), Report({0x00, 0x0D, 0x00})}));
  EXPECT_EQ(form->Out1Freq->text(), QString::fromLatin1(GetParam().text));
  EXPECT_EQ(TestableForm::Value(form->Out1power), 0);
  EXPECT_FALSE(form->Out1power->isEnabled());
  EXPECT_FALSE((form.get()->*GetParam().other)->isEnabled());
  EXPECT_FALSE(form->Out1Freq->isEnabled());
  EXPECT_FALSE(form->FindFreq->isEnabled());
  EXPECT_FALSE(device.Settings().out1LowPower);
}

// The low-power box is already clear, so forcing it off changes nothing and sends nothing, yet the
// box must still be locked.
TEST_P(ModeSwitch, TickingWithLowPowerOffSendsTheModeAlone) {
  sim::SimDevice& device = OpenLoaded();
  TestableForm::SetValue(form.get()->*GetParam().mode, 1);
  EXPECT_EQ(device.ReceivedReports(), Reports({Report({0x00, GetParam().code, 0x01})}));
  EXPECT_FALSE(form->Out1power->isEnabled());
}

TEST_P(ModeSwitch, SingleOutputModelForcesBothStagesOffLowPower) {
  sim::SimDevice& device = OpenLoaded(family::kSingleOutputProductId);
  TestableForm::SetValue(form->Out1power, 1);
  device.ClearReceivedReports();

  // The mode boxes are disabled on this model, but the factory reset still sets them.
  TestableForm::SetValue(form.get()->*GetParam().mode, 1);

  // Clearing the single low-power box switches off both stages, which adds 0x0E to the two reports
  // seen on the two-output model.
  EXPECT_EQ(device.ReceivedReports(),
            Reports({Report({0x00, GetParam().code, 0x01}), Report({0x00, 0x0D, 0x00}),
                     Report({0x00, 0x0E, 0x00})}));
}

TEST_P(ModeSwitch, Firmware1_2LeavesTheLowPowerBoxAlone) {
  sim::SimDevice& device = OpenLoaded(family::kProductId7308, 0x0102);
  Arrange(&frmMain::Out1power, 1);
  // OpenLoaded disables this box for firmware 1.2. Enabling it by hand lets the later check show
  // that the mode handler didn't lock it.
  form->Out1power->setEnabled(true);

  TestableForm::SetValue(form.get()->*GetParam().mode, 1);

  EXPECT_EQ(device.ReceivedReports(), Reports({Report({0x00, GetParam().code, 0x01})}));
  EXPECT_EQ(TestableForm::Value(form->Out1power), 1);
  EXPECT_TRUE(form->Out1power->isEnabled());
  EXPECT_EQ(form->Out1Freq->text(), QString::fromLatin1(GetParam().text));
}

TEST_P(ModeSwitch, WindowRulesApplyAlsoWhileNothingMaySend) {
  sim::SimDevice& device = OpenLoaded();
  Arrange(&frmMain::Out1power, 1);
  // Stays clear for the rest of the test. The window must follow the mode even then, as when a
  // load finds the device already in that mode.
  State().SettingsLoaded = kClear;

  TestableForm::SetValue(form.get()->*GetParam().mode, 1);

  EXPECT_TRUE(device.ReceivedReports().empty());
  EXPECT_EQ(form->Out1Freq->text(), QString::fromLatin1(GetParam().text));
  EXPECT_FALSE((form.get()->*GetParam().other)->isEnabled());
  EXPECT_FALSE(form->Out1Freq->isEnabled());
  EXPECT_EQ(TestableForm::Value(form->Out1power), 0);
  EXPECT_FALSE(form->Out1power->isEnabled());
}

TEST_P(ModeSwitch, ClearingSendsOffAndReloadsTheDevicesFrequency) {
  sim::SimDevice& device = OpenLoaded();
  form->Out1Freq->setText(QStringLiteral("12345678.125"));
  // Sends the typed frequency, so the device holds 12345678.125. Ticking the mode then overwrites
  // the text, and the value can return to the box just by being read from the device.
  form->FindFreq_Click();
  TestableForm::SetValue(form.get()->*GetParam().mode, 1);
  ASSERT_EQ(form->Out1Freq->text(), QString::fromLatin1(GetParam().text));
  // Marks the end of the reports from the preparation, so that those caused by clearing the box
  // can be looked at alone.
  const std::size_t mark = device.ReceivedReports().size();
  const int readsBefore = device.GetFeatureCount();

  TestableForm::SetValue(form.get()->*GetParam().mode, 0);

  const auto sent = ReportsSince(device, mark);
  // Has to stop the test on failure, because front() on an empty vector is undefined.
  ASSERT_FALSE(sent.empty());
  EXPECT_EQ(sent.front(), Report({0x00, GetParam().code, 0x00}));
  // Starts after the off command itself. Later reports are tolerated, but another mode command
  // would mean that the reload echoed the box states back to the device.
  for (std::size_t i = 1; i < sent.size(); ++i) {
    EXPECT_NE(sent[i][1], 0x0C) << "report " << i;
    EXPECT_NE(sent[i][1], 0x0F) << "report " << i;
  }
  EXPECT_EQ(device.GetFeatureCount(), readsBefore + 1);
  EXPECT_EQ(form->Out1Freq->text(), QStringLiteral("12345678.125"));
  EXPECT_TRUE(form->Out1Freq->isEnabled());
  EXPECT_TRUE(form->FindFreq->isEnabled());
  EXPECT_TRUE((form.get()->*GetParam().other)->isEnabled());  // firmware 1.08, two outputs
  // The load clears this flag while preparing, so finding it set shows that the reload ran to its
  // end and sending is possible again.
  EXPECT_EQ(State().SettingsLoaded, kSet);
  EXPECT_EQ(form->focusWidget(), form->Out1Freq);
}

INSTANTIATE_TEST_SUITE_P(Modes, ModeSwitch, ::testing::ValuesIn(kModes),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(OutputSwitches, ClearingWithNoDeviceOpenSendsNothing) {
  sim::SimDevice& device = OpenLoaded();
  Arrange(&frmMain::PPS, 1);
  State().DeviceOpen = kClear;  // the load then stops after its preparation

  TestableForm::SetValue(form->PPS, 0);

  EXPECT_TRUE(device.ReceivedReports().empty());
  // Arrange had restored the flag to set, so finding it clear shows that the load did begin and
  // didn't finish.
  EXPECT_EQ(State().SettingsLoaded, kClear);
}

// ----- The send guard -----

class SwitchGuard : public OutputSwitches, public ::testing::WithParamInterface<GuardCase> {};

TEST_P(SwitchGuard, NoSwitchSendsAnything) {
  sim::SimDevice& device = OpenLoaded(family::kSingleOutputProductId);
  const sim::DeviceSettings before = device.Settings();
  // One flag is cleared per run while the other two stay set, which shows that each alone is
  // enough to block sending.
  State().*GetParam().flag = kClear;

  // OUT1EN starts ticked, so 0 is its change; the other five boxes start clear and are ticked.
  TestableForm::SetValue(form->OUT1EN, 0);
  TestableForm::SetValue(form->FLL, 1);
  TestableForm::SetValue(form->Out1power, 1);
  TestableForm::SetValue(form->Out2power, 1);
  TestableForm::SetValue(form->PPS, 1);
  TestableForm::SetValue(form->NMEA, 1);

  EXPECT_TRUE(device.ReceivedReports().empty());
  EXPECT_EQ(device.Settings(), before);
}

INSTANTIATE_TEST_SUITE_P(EachFlag, SwitchGuard, ::testing::ValuesIn(kGuardCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ----- Focus -----

TEST_F(OutputSwitches, OutputsAndFllGiveTheFocusBackToOut1) {
  OpenLoaded();
  for (Box box : {&frmMain::OUT1EN, &frmMain::FLL}) {
    // Repeated in each pass, since otherwise the second box would find the focus already on
    // Out1Freq and pass without doing anything.
    form->Out2Freq->setFocus();
    QCheckBox* b = form.get()->*box;
    // Flips the box whatever its starting state: OUT1EN goes from 1 to 0, FLL from 0 to 1.
    TestableForm::SetValue(b, 1 - TestableForm::Value(b));
    EXPECT_EQ(form->focusWidget(), form->Out1Freq) << b->objectName().toStdString();
  }
}

TEST_F(OutputSwitches, LowPowerLeavesTheFocusWhereItIs) {
  OpenLoaded();
  form->Out2Freq->setFocus();
  TestableForm::SetValue(form->Out1power, 1);
  TestableForm::SetValue(form->Out2power, 1);
  EXPECT_EQ(form->focusWidget(), form->Out2Freq);
}

TEST_F(OutputSwitches, ModeOnLeavesTheDisabledOut1WithoutFocus) {
  OpenLoaded();
  form->Out2Freq->setFocus();
  TestableForm::SetValue(form->PPS, 1);
  // A disabled widget can't take part in keyboard input. Where the focus ends up instead is left
  // open.
  EXPECT_NE(form->focusWidget(), form->Out1Freq);
}

// ----- Through the real start-up -----

TEST_F(OutputSwitches, DeviceInPpsModeAtStartUpGetsTheWindowStateWithoutACommand) {
  sim::SimDevice& device = AddDevice();
  // Must be set before StartWindow, which reads the settings from the device during its load.
  device.Settings().ppsMode = true;
  StartWindow();

  ASSERT_EQ(State().SettingsLoaded, kSet);
  // Start-up may send other reports; what must not appear is a 1PPS command caused by the load
  // ticking the box.
  for (const auto& report : device.ReceivedReports()) EXPECT_NE(report[1], 0x0C);
  EXPECT_EQ(TestableForm::Value(form->PPS), 1);
  EXPECT_EQ(form->Out1Freq->text(), QStringLiteral("1PPS"));
  EXPECT_FALSE(form->NMEA->isEnabled());
  EXPECT_FALSE(form->Out1Freq->isEnabled());
  EXPECT_FALSE(form->FindFreq->isEnabled());
}

TEST_F(OutputSwitches, AfterStartUpATickedSwitchReachesTheDevice) {
  sim::SimDevice& device = AddDevice();
  StartWindow();
  ASSERT_EQ(State().SettingsLoaded, kSet);
  // Taken after start-up, so reports sent by the start-up itself don't count towards the exact
  // comparison below.
  const std::size_t mark = device.ReceivedReports().size();

  TestableForm::SetValue(form->FLL, 1);

  EXPECT_EQ(ReportsSince(device, mark), Reports({Report({0x00, 0x0B, 0x01})}));
}

}  // namespace
}  // namespace qtx::testing
