// One device unplugged and another found by the poll loop: the firmware gates, the commands and
// the OUT2 controls follow the device that is open now, never the one before it.
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/window_fixture.h"

namespace qtx::testing {
namespace {

constexpr uint8_t kGnssSelectionCode = 3;

class DeviceReplacement : public WindowTest {
 protected:
  // Starts the window on old, reads once, unplugs old and lets the poll loop notice the loss.
  void StartThenLose(sim::SimDevice& old) {
    StartWindow();
    ASSERT_EQ(State().SettingsLoaded, kSet);
    Tick();
    sim.bus.Unplug(old);
    Tick();
    ASSERT_EQ(State().DeviceOpen, kClear);
  }

  static int CountOfCode(const sim::SimDevice& device, uint8_t code) {
    int count = 0;
    for (const std::vector<uint8_t>& report : device.ReceivedReports()) {
      if (report.size() > 1 && report[1] == code) ++count;
    }
    return count;
  }
};

TEST_F(DeviceReplacement, FirmwareWithoutTheGnssSettingGetsNoGnssCommandWhenTheBoxesAreCleared) {
  sim::SimDevice& old = AddDevice(family::kProductId7308, u"OLD", 0x0107);
  StartThenLose(old);
  ASSERT_TRUE(form->GNSS_GPS->isChecked());  // the 1.07 device's selection, 0x47

  sim::SimDevice& replacement = AddDevice(family::kProductId7308, u"NEW", 0x0106);
  Tick(100);

  ASSERT_EQ(State().DeviceOpen, kSet);
  ASSERT_EQ(State().SettingsLoaded, kSet);
  EXPECT_EQ(CountOfCode(replacement, kGnssSelectionCode), 0);
  for (const QCheckBox* box : {form->GNSS_GPS, form->GNSS_SBAS, form->GNSS_Galileo,
                               form->GNSS_BeiDou, form->GNSS_GLONASS}) {
    EXPECT_FALSE(box->isChecked()) << box->objectName().toStdString();
    EXPECT_FALSE(box->isEnabled()) << box->objectName().toStdString();
  }
}

TEST_F(DeviceReplacement, LaterMajorFirmwareIsRefusedWhateverItsManufacturerStringGives) {
  struct Case {
    const char* name;
    std::u16string manufacturer;
    bool queryFails;  // the hidapi backend reports an empty string as a failed query
  };
  for (const Case& c : std::vector<Case>{{"empty string answered", u"", false},
                                         {"query fails", u"", true},
                                         {"string answered", u"QTX Clocks", false}}) {
    SCOPED_TRACE(c.name);
    sim::SimDevice& old = AddDevice(family::kProductId7308, u"OLD", 0x0108);
    StartThenLose(old);

    const std::size_t boxesBefore = sim.messages.Boxes().size();
    sim::SimDevice& later = AddDevice(family::kProductId7308, u"LATER", 0x0200);
    later.Identity().manufacturer = c.manufacturer;
    later.Faults().manufacturerFails = c.queryFails;
    Tick(100);

    ASSERT_EQ(State().DeviceOpen, kSet);
    ASSERT_EQ(sim.messages.Boxes().size(), boxesBefore + 1);
    const sim::RecordingMessageBoxes::Shown& box = sim.messages.Boxes().back();
    EXPECT_EQ(box.title, QStringLiteral("Unsupported Hardware"));
    EXPECT_TRUE(box.text.endsWith(QStringLiteral("firmware 2.00")));
    EXPECT_EQ(State().FirmwareMajor, 2);
    EXPECT_EQ(State().SettingsLoaded, kClear);
    EXPECT_EQ(form->lblVersion->text(), QStringLiteral(" 2.00"));
    const QString shownManufacturer =
        c.queryFails ? QString() : QStringLiteral(" ") + QString::fromStdU16String(c.manufacturer);
    EXPECT_EQ(form->lblManuf->text(), shownManufacturer);
    // Nothing read, nothing sent: neither the report nor any command of the 1.08 device.
    EXPECT_EQ(later.GetFeatureCount(), 0);
    EXPECT_TRUE(later.ReceivedReports().empty());

    CloseWindow();
    EXPECT_TRUE(later.ReceivedReports().empty());
    sim.bus.Unplug(later);
  }
}

TEST_F(DeviceReplacement, AnUnpluggedTwoOutputDeviceLeavesOut2AndItsSetButtonDisabled) {
  sim::SimDevice& device = AddDevice(family::kProductId7308, u"TWO", 0x0108);
  StartWindow();
  ASSERT_TRUE(form->Out2Freq->isEnabled());
  ASSERT_TRUE(form->FindFreq2->isEnabled());
  Tick();

  sim.bus.Unplug(device);
  Tick();
  Tick(100);

  EXPECT_EQ(State().DeviceOpen, kClear);
  EXPECT_FALSE(form->Out2Freq->isEnabled());
  EXPECT_FALSE(form->FindFreq2->isEnabled());
  EXPECT_EQ(form->Out2Freq->text(), QString());

  // Found again, the two-output device gets its OUT2 controls back.
  sim.bus.Plug(device);
  Tick(100);
  EXPECT_TRUE(form->Out2Freq->isEnabled());
  EXPECT_TRUE(form->FindFreq2->isEnabled());
}

}  // namespace
}  // namespace qtx::testing
