// The serial row through every reload of the open device: after a pick, a mode switched off and
// a factory reset it still names the open device, and with two devices the other one can be
// picked at once.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "support/window_fixture.h"

namespace qtx::testing {
namespace {

// Adds the checks for the two forms of the serial row, the SerNo list and the lblSerialNumber
// label, to the window fixture, which supplies the form, the simulated bus and the window state.
class SerialRow : public WindowTest {
 protected:
  // isVisibleTo() asks whether the widget would show if the form did, so the answer doesn't depend
  // on the form itself being on screen.
  bool Shown(const QWidget* widget) const { return widget->isVisibleTo(form.get()); }

  // The list names the open device and is ready for a pick.
  void ExpectListShowsOpen(const sim::SimDevice& open, const QString& serial, int entry) {
    EXPECT_TRUE(Shown(form->SerNo));
    EXPECT_TRUE(form->SerNo->isEnabled());
    // List and label exclude each other: with a choice of devices the label has to be hidden.
    EXPECT_FALSE(Shown(form->lblSerialNumber));
    EXPECT_EQ(form->SerNo->currentIndex(), entry);
    EXPECT_EQ(form->SerNo->currentText(), serial);
    // An open device holds exactly two handles. More would mean that a reload left old ones open,
    // fewer that one was lost.
    EXPECT_EQ(sim.bus.OpenHandleCount(open), 2u);
    EXPECT_EQ(State().DeviceOpen, kSet);
  }

  // Runs step and checks that it walked no interface and opened no handle: no pick ran.
  void WithoutAPick(const std::function<void()>& step) {
    const int enumerations = sim.bus.EnumerationCount();
    const std::size_t opened = sim.bus.HandlesOpened();
    step();
    EXPECT_EQ(sim.bus.EnumerationCount(), enumerations);
    EXPECT_EQ(sim.bus.HandlesOpened(), opened);
  }

  // The reloading steps a user takes with a device open: 1PPS on, 1PPS off, factory reset.
  struct Step {
    const char* name;
    void (*run)(TestableForm&);
  };
  // The order matters, because the second step switches off what the first switched on. The
  // lambdas capture nothing, so they convert to the plain function pointer in Step.
  static std::vector<Step> ReloadingSteps() {
    return {
        {"1PPS switched on", [](TestableForm& w) { TestableForm::SetValue(w.PPS, 1); }},
        {"1PPS switched off", [](TestableForm& w) { TestableForm::SetValue(w.PPS, 0); }},
        {"factory reset", [](TestableForm& w) { w.Factory_Click(); }},
    };
  }
};

// Entries follow the order in which the devices were added, so FIRST is entry 0 and SECOND is
// entry 1.
TEST_F(SerialRow, TwoDevicesKeepTheListThroughPickModeSwitchesAndFactoryReset) {
  sim::SimDevice& first = AddDevice(family::kProductId7306, u"FIRST");
  sim::SimDevice& second = AddDevice(family::kProductId7308, u"SECOND");
  StartWindow();
  {
    SCOPED_TRACE("start: the last one opens");
    ExpectListShowsOpen(second, QStringLiteral("SECOND"), 1);
  }

  TestableForm::ListSelect(form->SerNo, 0);
  {
    SCOPED_TRACE("the first picked");
    ExpectListShowsOpen(first, QStringLiteral("FIRST"), 0);
    // A pick has to release both handles of the device that was open before.
    EXPECT_EQ(sim.bus.OpenHandleCount(second), 0u);
  }

  // The open device is now not the one a start would choose. A reload that fell back on the
  // start's choice would show SECOND at entry 1 and fail here.
  for (const Step& step : ReloadingSteps()) {
    SCOPED_TRACE(step.name);
    WithoutAPick([&] { step.run(*form); });
    ExpectListShowsOpen(first, QStringLiteral("FIRST"), 0);
    EXPECT_EQ(State().SettingsLoaded, kSet);
  }

  TestableForm::ListSelect(form->SerNo, 1);
  {
    SCOPED_TRACE("picking the other entry opens it at once");
    ExpectListShowsOpen(second, QStringLiteral("SECOND"), 1);
    EXPECT_EQ(sim.bus.OpenHandleCount(first), 0u);
    // The two devices have different product ids, so this shows that the window state was refilled
    // from the second device and not only the list text changed.
    EXPECT_EQ(State().DeviceAttributes.ProductID, family::kProductId7308);
    EXPECT_EQ(State().SettingsLoaded, kSet);
  }

  CloseWindow();
  EXPECT_TRUE(sim.bus.AllHandlesClosedOnce());
}

// With a single device there is nothing to pick, so the label carries the serial and the list
// stays hidden and disabled, also after each reload.
TEST_F(SerialRow, OneDeviceKeepsItsSerialInTheLabelThroughTheSameSteps) {
  sim::SimDevice& solo = AddDevice(family::kProductId7308, u"SOLO");
  StartWindow();
  auto expectLabel = [&] {
    // The leading space is part of the label's text.
    EXPECT_EQ(form->lblSerialNumber->text(), QStringLiteral(" SOLO"));
    EXPECT_TRUE(Shown(form->lblSerialNumber));
    EXPECT_FALSE(Shown(form->SerNo));
    EXPECT_FALSE(form->SerNo->isEnabled());
    EXPECT_EQ(sim.bus.OpenHandleCount(solo), 2u);
  };
  {
    SCOPED_TRACE("start");
    expectLabel();
  }
  for (const Step& step : ReloadingSteps()) {
    SCOPED_TRACE(step.name);
    WithoutAPick([&] { step.run(*form); });
    expectLabel();
  }
}

// The middle entry is neither the first nor the last, so a reload that selects either end of the
// list by default is noticed.
TEST_F(SerialRow, ThreeDevicesKeepThePickedMiddleEntrySelected) {
  AddDevice(family::kProductId7306, u"A");
  sim::SimDevice& middle = AddDevice(family::kProductId7308, u"B");
  AddDevice(family::kProductId7310, u"C");
  StartWindow();

  TestableForm::ListSelect(form->SerNo, 1);
  WithoutAPick([&] {
    TestableForm::SetValue(form->PPS, 1);
    TestableForm::SetValue(form->PPS, 0);
  });

  ExpectListShowsOpen(middle, QStringLiteral("B"), 1);
}

// The refused device is added first so that the supported one is last and opens at the start.
// Picking entry 0 then brings up the refusal.
TEST_F(SerialRow, APickedRefusedDeviceLeavesTheListReadyToPickTheOtherOneBack) {
  sim::SimDevice& later = AddDevice(family::kProductId7308, u"NEW-FW", 0x0200);
  sim::SimDevice& supported = AddDevice(family::kProductId7306, u"OLD-FW");
  StartWindow();
  ASSERT_EQ(State().SettingsLoaded, kSet);

  TestableForm::ListSelect(form->SerNo, 0);
  // The single message box shows that the pick ended in a refusal and that the start itself raised
  // none.
  ASSERT_EQ(sim.messages.Boxes().size(), 1u);
  {
    SCOPED_TRACE("the refused device is open");
    // Refusal leaves the device open with its two handles but without loaded settings. The list
    // must stay enabled, since it is the way back to the other device.
    ExpectListShowsOpen(later, QStringLiteral("NEW-FW"), 0);
    EXPECT_EQ(State().SettingsLoaded, kClear);
  }

  TestableForm::ListSelect(form->SerNo, 1);

  ExpectListShowsOpen(supported, QStringLiteral("OLD-FW"), 1);
  EXPECT_EQ(State().SettingsLoaded, kSet);
}

TEST_F(SerialRow, FoundAgainAfterALossTheRowNamesTheDevice) {
  sim::SimDevice& device = AddDevice(family::kProductId7308, u"BACK");
  StartWindow();
  Tick();
  // Both calls fall between two ticks, so the window never sees the device absent. It learns of
  // the loss only from the failed read on the next tick.
  sim.bus.Unplug(device);
  sim.bus.Plug(device);
  Tick();  // the read on the old path fails: the device is lost
  ASSERT_EQ(State().DeviceOpen, kClear);

  Tick(100);  // the search finds it again and loads it

  ASSERT_EQ(State().SettingsLoaded, kSet);
  EXPECT_EQ(form->lblSerialNumber->text(), QStringLiteral(" BACK"));
  EXPECT_TRUE(Shown(form->lblSerialNumber));
}

TEST_F(SerialRow, LosingTheLastDeviceStillEmptiesTheRow) {
  struct Case {
    const char* name;
    int devices;
  };
  // One device exercises the label and two the list, and both must end with an empty label and a
  // hidden, disabled list.
  for (const Case& c : std::vector<Case>{{"one device", 1}, {"two devices", 2}}) {
    SCOPED_TRACE(c.name);
    // These pointers are used after later AddDevice() calls, so the test relies on earlier devices
    // keeping their address.
    std::vector<sim::SimDevice*> devices;
    for (int i = 0; i < c.devices; ++i) {
      // The letter counts up with i, which gives the serials GONE-A and GONE-B.
      devices.push_back(&AddDevice(family::kProductId7308, u"GONE-" + std::u16string(1, u'A' + i)));
    }
    StartWindow();
    Tick();
    // All devices go before the next tick, so the search that follows the loss finds none to open
    // in their place.
    for (sim::SimDevice* device : devices) sim.bus.Unplug(*device);
    Tick();
    Tick(100);

    EXPECT_EQ(State().DeviceOpen, kClear);
    EXPECT_EQ(form->lblSerialNumber->text(), QString());
    EXPECT_FALSE(Shown(form->SerNo));
    EXPECT_FALSE(form->SerNo->isEnabled());
    // Closes the window inside the loop so that the next case begins with its own StartWindow().
    CloseWindow();
  }
}

}  // namespace
}  // namespace qtx::testing
