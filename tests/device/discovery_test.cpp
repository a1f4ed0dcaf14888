// Listing the family's devices by serial number, opening the selected one and picking another,
// on the simulated bus.
#include <QComboBox>
#include <QLabel>
#include <QTimer>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "device/device_family.h"
#include "support/window_fixture.h"

namespace qtx::testing {
namespace {

// Runs the window's device search on a simulated bus and checks the widgets, the shared State()
// and the bus's handle counts together, so that a leaked handle shows up. Scan_USB_devices fills
// the serial list and closes what it opened; FindTheHid then walks the interfaces again for the
// selected serial and leaves two handles open on the match. ScanAndFind runs the two in that
// order. The pick tests begin with a started window and two devices, and change the selection
// instead.
std::vector<QString> Entries(const QComboBox* list) {
  std::vector<QString> entries;
  for (int i = 0; i < list->count(); ++i) entries.push_back(list->itemText(i));
  return entries;
}

class DiscoveryTest : public WindowTest {
 protected:
  // Lists and opens as start-up does, without loading settings.
  Flag ScanAndFind() {
    // The scan comes first because the search looks for the entry the scan selected. The result is
    // stored in DeviceOpen here, as the search's caller does.
    form->Scan_USB_devices();
    State().DeviceOpen = form->FindTheHid();
    return State().DeviceOpen;
  }

  // Asks whether the widget would be visible if the form were, so it also works while the window
  // itself is not on screen.
  bool Shown(const QWidget* widget) const { return widget->isVisibleTo(form.get()); }
};

// ----- Listing -----

TEST_F(DiscoveryTest, NoDeviceLeavesTheListEmptyDisabledAndNothingOpen) {
  BuildWindow();
  // Taken before the scan, to be compared with the caption after it.
  const QString designedCaption = form->lblSerialNumber->text();
  EXPECT_EQ(ScanAndFind(), kClear);
  EXPECT_EQ(form->SerNo->count(), 0);
  EXPECT_FALSE(form->SerNo->isEnabled());
  // No device leaves the serial row as it was.
  EXPECT_EQ(form->lblSerialNumber->text(), designedCaption);
  // An empty list counts as ready too; the flag says that the scan is done, not that it found
  // something.
  EXPECT_EQ(State().DeviceListReady, kSet);
  EXPECT_EQ(State().DeviceHandle, kClosedHandle);
  EXPECT_EQ(State().OverlappedHandle, kClosedHandle);
  EXPECT_EQ(sim.bus.OpenHandleCount(), 0u);
  // Nothing was opened at all, which is more than nothing being left open.
  EXPECT_EQ(sim.bus.HandlesOpened(), 0u);
}

TEST_F(DiscoveryTest, OneDeviceShowsItsSerialInTheLabelAndIsOpened) {
  sim::SimDevice& device = AddDevice(family::kProductId7306, u"QTX00042", 0x0107);
  BuildWindow();
  EXPECT_EQ(ScanAndFind(), kSet);

  // The label puts a space before the serial; the list entry further down has none.
  EXPECT_EQ(form->lblSerialNumber->text(), QStringLiteral(" QTX00042"));
  EXPECT_TRUE(Shown(form->lblSerialNumber));
  EXPECT_FALSE(Shown(form->SerNo));
  // With a single device there is nothing to choose, so the list is hidden and disabled, yet it
  // still holds the entry that the search uses.
  EXPECT_FALSE(form->SerNo->isEnabled());
  EXPECT_EQ(form->SerNo->currentText(), QStringLiteral("QTX00042"));

  // Both handles on the device, its path and attributes and its report lengths.
  EXPECT_EQ(sim.bus.OpenHandleCount(device), 2u);
  EXPECT_NE(State().DeviceHandle, kClosedHandle);
  EXPECT_NE(State().OverlappedHandle, kClosedHandle);
  // Two separate opens of the same device, not one handle stored twice.
  EXPECT_NE(State().DeviceHandle, State().OverlappedHandle);
  EXPECT_EQ(State().DevicePath, sim.bus.PathOf(device));
  EXPECT_EQ(State().DeviceAttributes.VendorID, family::kVendorId);
  EXPECT_EQ(State().DeviceAttributes.ProductID, family::kProductId7306);
  EXPECT_EQ(State().DeviceAttributes.VersionNumber, 0x0107);
  EXPECT_EQ(State().Capabilities.InputReportLength, 65);
  EXPECT_EQ(State().Capabilities.FeatureReportLength, 65);
}

TEST_F(DiscoveryTest, ThreeDevicesAreListedInEnumerationOrderAndTheLastIsOpened) {
  AddDevice(family::kProductId7306, u"C-FIRST");
  AddDevice(family::kProductId7310, u"A-SECOND");
  sim::SimDevice& third = AddDevice(family::kProductId7308, u"B-THIRD");
  BuildWindow();
  EXPECT_EQ(ScanAndFind(), kSet);

  // Sorting by name would put A-SECOND first, so this order can only come from the enumeration.
  EXPECT_EQ(Entries(form->SerNo), (std::vector<QString>{"C-FIRST", "A-SECOND", "B-THIRD"}));
  EXPECT_EQ(form->SerNo->currentIndex(), 2);
  EXPECT_TRUE(form->SerNo->isEnabled());
  EXPECT_TRUE(Shown(form->SerNo));
  EXPECT_FALSE(Shown(form->lblSerialNumber));
  EXPECT_EQ(sim.bus.OpenHandleCount(third), 2u);
  // Two handles on the third device and two in total: the first two devices were closed again.
  EXPECT_EQ(sim.bus.OpenHandleCount(), 2u);
  EXPECT_EQ(State().DeviceAttributes.ProductID, family::kProductId7308);
}

TEST_F(DiscoveryTest, ARebuildReplacesTheListAndSelectsTheLastEntryAgain) {
  AddDevice(family::kProductId7306, u"ONE");
  sim::SimDevice& two = AddDevice(family::kProductId7306, u"TWO");
  BuildWindow();
  form->Scan_USB_devices();
  State().DeviceListReady = kClear;  // a selection that opens nothing
  // Moves the selection off the last entry, so that finding THREE selected later shows the rebuild
  // chose it.
  TestableForm::ListSelect(form->SerNo, 0);
  sim.bus.Unplug(two);
  AddDevice(family::kProductId7306, u"THREE");
  form->Scan_USB_devices();
  EXPECT_EQ(Entries(form->SerNo), (std::vector<QString>{"ONE", "THREE"}));
  EXPECT_EQ(form->SerNo->currentText(), QStringLiteral("THREE"));
  // A scan by itself keeps no device open.
  EXPECT_EQ(sim.bus.OpenHandleCount(), 0u);
}

TEST_F(DiscoveryTest, ForeignDevicesAreOpenedQueriedAndClosedButNeverListed) {
  // Three ways to miss: a foreign vendor and product, the family's vendor with another product,
  // and a family product under another vendor. Both IDs have to match.
  sim.bus.AddForeignDevice(0x046D, 0xC31C, u"KEYBOARD");
  sim.bus.AddForeignDevice(family::kVendorId, 0x7307, u"MAKER-OTHER");
  sim.bus.AddForeignDevice(0x1208, family::kProductId7308, u"NEAR-VENDOR");
  sim::SimDevice& ours = AddDevice(family::kProductId7308, u"OURS");
  BuildWindow();

  form->Scan_USB_devices();
  EXPECT_EQ(Entries(form->SerNo), (std::vector<QString>{"OURS"}));
  EXPECT_EQ(sim.bus.HandlesOpened(), 4u);  // every interface opened once
  EXPECT_EQ(sim.bus.OpenHandleCount(), 0u);

  State().DeviceOpen = form->FindTheHid();
  EXPECT_EQ(State().DeviceOpen, kSet);
  // Nine opens in all, of which two remain; the other seven were closed during the walks.
  EXPECT_EQ(sim.bus.HandlesOpened(), 4u + 4u + 1u);  // the walk again, then the second handle
  EXPECT_EQ(sim.bus.OpenHandleCount(), 2u);
  EXPECT_EQ(sim.bus.OpenHandleCount(ours), 2u);
}

TEST_F(DiscoveryTest, OnlyForeignDevicesListNothingAndLeaveNothingOpen) {
  sim.bus.AddForeignDevice(0x046D, 0xC31C, u"");
  sim.bus.AddForeignDevice(family::kVendorId, 0x0001, u"");
  BuildWindow();
  EXPECT_EQ(ScanAndFind(), kClear);
  EXPECT_EQ(form->SerNo->count(), 0);
  EXPECT_EQ(sim.bus.OpenHandleCount(), 0u);
  // Foreign interfaces are opened to read their IDs, so each of those opens needs its close.
  EXPECT_EQ(sim.bus.CloseCount(), sim.bus.HandlesOpened());
}

TEST_F(DiscoveryTest, TwoDevicesWithOneSerialAreBothListedAndTheFirstIsOpened) {
  // The last entry is selected, but the search goes by serial text and stops at the first match in
  // bus order. The differing product IDs show which of the two was opened.
  sim::SimDevice& first = AddDevice(family::kProductId7306, u"TWIN");
  sim::SimDevice& second = AddDevice(family::kProductId7310, u"TWIN");
  BuildWindow();
  EXPECT_EQ(ScanAndFind(), kSet);
  EXPECT_EQ(Entries(form->SerNo), (std::vector<QString>{"TWIN", "TWIN"}));
  EXPECT_EQ(sim.bus.OpenHandleCount(first), 2u);
  EXPECT_EQ(sim.bus.OpenHandleCount(second), 0u);
  EXPECT_EQ(State().DeviceAttributes.ProductID, family::kProductId7306);
}

TEST_F(DiscoveryTest, SerialTextsAsListedAndStillOpened) {
  struct Case {
    const char* name;
    std::u16string serial;
    QString listed;
  };
  const std::vector<Case> cases = {
      {"plain", u"QTX-0815", "QTX-0815"},
      // 0x0141 and 0x4E2D keep only their low bytes 0x41 'A' and 0x2D '-'.
      {"high bytes dropped", u"\u0141\u4E2DZ", "A-Z"},
      {"latin-1 kept", u"M\u00FCller", QStringLiteral("M\u00FCller")},
      {"markup shown as text", u"<b>X</b>&amp;", "<b>X</b>&amp;"},
      {"cut to fifty characters", std::u16string(60, u'7'), QString(50, QChar('7'))},
      {"empty serial", u"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sim::SimDevice& device = AddDevice(family::kProductId7308, c.serial);
    BuildWindow();
    EXPECT_EQ(ScanAndFind(), kSet);
    // A device with an empty serial still gets an entry, with empty text.
    EXPECT_EQ(Entries(form->SerNo), std::vector<QString>{c.listed});
    EXPECT_EQ(form->lblSerialNumber->text(), QStringLiteral(" ") + c.listed);
    // text() returns the raw string in either format, so only this check shows that markup in a
    // serial is not rendered.
    EXPECT_EQ(form->lblSerialNumber->textFormat(), Qt::PlainText);
    EXPECT_EQ(sim.bus.OpenHandleCount(device), 2u);
    // The window closes its handles before the device goes, and the next case starts with an empty
    // bus.
    CloseWindow();
    sim.bus.Unplug(device);
  }
}

TEST_F(DiscoveryTest, ADeviceWhoseSerialQueryFailsIsNeitherListedNorOpened) {
  sim::SimDevice& good = AddDevice(family::kProductId7306, u"GOOD");
  sim::SimDevice& mute = AddDevice(family::kProductId7306, u"MUTE");
  // Set before the scan. MUTE would otherwise be the last entry and get selected; without it GOOD
  // is alone and appears in the label.
  mute.Faults().serialFails = true;
  BuildWindow();
  EXPECT_EQ(ScanAndFind(), kSet);
  EXPECT_EQ(Entries(form->SerNo), (std::vector<QString>{"GOOD"}));
  EXPECT_EQ(form->lblSerialNumber->text(), QStringLiteral(" GOOD"));
  EXPECT_EQ(sim.bus.OpenHandleCount(good), 2u);
  EXPECT_EQ(sim.bus.OpenHandleCount(mute), 0u);
}

// ----- Opening -----

TEST_F(DiscoveryTest, FindTheHidThatFindsNothingLeavesNoHandleOpen) {
  struct Case {
    const char* name;
    // A plain function pointer is enough, as the lambdas below capture nothing.
    void (*arrange)(sim::SimDevice&);
    bool listBeforeFaults;  // the fault comes after the list was built
  };
  const std::vector<Case> cases = {
      {"serial query fails", [](sim::SimDevice& d) { d.Faults().serialFails = true; }, true},
      {"serial changed since the list", [](sim::SimDevice& d) { d.Identity().serial = u"NEW"; },
       true},
      {"attributes fail", [](sim::SimDevice& d) { d.Faults().attributesFail = true; }, true},
      {"open fails", [](sim::SimDevice& d) { d.Faults().openFails = true; }, true},
      {"product ID changed", [](sim::SimDevice& d) { d.Identity().productId = 0x7309; }, true},
      {"never listed", [](sim::SimDevice& d) { d.Faults().serialFails = true; }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sim::SimDevice& device = AddDevice(family::kProductId7308, u"SN-1");
    BuildWindow();
    // With the fault in place before the scan, the list stays empty and the search has no serial
    // to look for. In the other cases the scan lists SN-1 and the search then meets the changed
    // device.
    if (!c.listBeforeFaults) c.arrange(device);
    form->Scan_USB_devices();
    if (c.listBeforeFaults) c.arrange(device);
    // Called directly, so DeviceOpen is not written by the test and must still be clear below.
    EXPECT_EQ(form->FindTheHid(), kClear);
    EXPECT_EQ(State().DeviceOpen, kClear);
    EXPECT_EQ(State().DeviceHandle, kClosedHandle);
    EXPECT_EQ(State().OverlappedHandle, kClosedHandle);
    EXPECT_EQ(sim.bus.OpenHandleCount(), 0u);
    // A search that gives up must close each handle it opened, once, and must not try to close one
    // it never got.
    EXPECT_EQ(sim.bus.DoubleCloseCount(), 0u);
    EXPECT_EQ(sim.bus.InvalidCloseCount(), 0u);
    // Leaves the bus to the next case's device alone.
    sim.bus.Unplug(device);
  }
}

TEST_F(DiscoveryTest, TheSecondHandleIsTheStringQueryHandle) {
  AddDevice(family::kProductId7308, u"SN-1");
  BuildWindow();
  ASSERT_EQ(ScanAndFind(), kSet);
  // Scanning and opening must have kept to the rule themselves before it is tried on purpose.
  EXPECT_EQ(sim.bus.OverlappedMisuseCount(), 0u);
  // An attribute query on the second handle counts as misuse: it was opened for strings only.
  HidAttributes attributes;
  sim.bus.GetAttributes(State().OverlappedHandle, attributes);
  EXPECT_EQ(sim.bus.OverlappedMisuseCount(), 1u);
  sim.bus.GetAttributes(State().DeviceHandle, attributes);
  // Still 1: the same query on the first handle is allowed.
  EXPECT_EQ(sim.bus.OverlappedMisuseCount(), 1u);
}

TEST_F(DiscoveryTest, CapabilitiesThatFailOrReportZeroKeepThePreviousLengths) {
  struct Case {
    const char* name;
    bool fails;
    uint16_t input;
    uint16_t feature;
    uint16_t expectedInput;
    uint16_t expectedFeature;
  };
  // With input 0 and feature 65 the result is 33 and 65: each length is judged by itself, and a
  // zero keeps only its own old value. A failed query keeps both.
  const std::vector<Case> cases = {
      {"query fails", true, 65, 65, 33, 17},
      {"input length 0", false, 0, 65, 33, 65},
      {"feature length 0", false, 65, 0, 65, 17},
      {"both answered", false, 64, 40, 64, 40},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sim::SimDevice& device = AddDevice(family::kProductId7308, u"SN-1");
    device.Identity().inputReportLength = c.input;
    device.Identity().featureReportLength = c.feature;
    device.Faults().capabilitiesFail = c.fails;
    BuildWindow();
    // Start values that no case reports, so a kept length cannot be taken for a fresh one.
    State().Capabilities.InputReportLength = 33;
    State().Capabilities.FeatureReportLength = 17;
    // Missing capabilities do not stop the device from being opened.
    EXPECT_EQ(ScanAndFind(), kSet);
    EXPECT_EQ(State().Capabilities.InputReportLength, c.expectedInput);
    EXPECT_EQ(State().Capabilities.FeatureReportLength, c.expectedFeature);
    CloseWindow();
    sim.bus.Unplug(device);
  }
}

// ----- Picking another device -----

class PickTest : public DiscoveryTest {
 protected:
  // Both devices are on the bus before the window starts, so start-up lists them in this order and
  // opens SECOND, the last. The fatal checks keep a test body from running on any other state.
  void SetUp() override {
    first = &AddDevice(family::kProductId7306, u"FIRST");
    second = &AddDevice(family::kProductId7308, u"SECOND");
    StartWindow();
    ASSERT_EQ(State().DeviceOpen, kSet);
    ASSERT_EQ(sim.bus.OpenHandleCount(*second), 2u);
  }

  sim::SimDevice* first = nullptr;
  sim::SimDevice* second = nullptr;
};

TEST_F(PickTest, PickingTheOtherEntryClosesTheOpenDeviceOpensThePickedOneAndLoadsIt) {
  // Start-up has already walked the bus and read settings, so only the growth from here counts.
  const int enumerations = sim.bus.EnumerationCount();
  const int firstRequests = first->GetFeatureCount();

  // No tick follows: closing, searching and loading are all finished when the selection returns.
  TestableForm::ListSelect(form->SerNo, 0);

  EXPECT_EQ(sim.bus.OpenHandleCount(*second), 0u);
  EXPECT_EQ(sim.bus.OpenHandleCount(*first), 2u);
  EXPECT_EQ(State().DeviceOpen, kSet);
  // A request left standing would make the next timer tick search again.
  EXPECT_EQ(State().ReselectRequested, kClear);
  EXPECT_EQ(State().DeviceAttributes.ProductID, family::kProductId7306);
  EXPECT_GT(first->GetFeatureCount(), firstRequests);  // its settings were read
  // Only the search walked the interfaces; the list stays as built.
  EXPECT_EQ(sim.bus.EnumerationCount(), enumerations + 1);
  EXPECT_EQ(Entries(form->SerNo), (std::vector<QString>{"FIRST", "SECOND"}));
  EXPECT_EQ(form->SerNo->currentIndex(), 0);
  // The reload leaves the list as built, so the user can pick the other device again.
  EXPECT_TRUE(Shown(form->SerNo));
  EXPECT_TRUE(form->SerNo->isEnabled());
  EXPECT_TRUE(form->Timer->isActive());
  EXPECT_EQ(form->Timer->interval(), 100);

  CloseWindow();
  // Covers the handles of both devices: SECOND's closed by the pick, FIRST's by the window's end.
  EXPECT_TRUE(sim.bus.AllHandlesClosedOnce());
}

TEST_F(PickTest, PickingAnUnpluggedEntryOpensNothingAndTheNextTickOpensTheLastEntry) {
  // The list is not rebuilt by this, so FIRST can still be picked.
  sim.bus.Unplug(*first);
  TestableForm::ListSelect(form->SerNo, 0);

  // SECOND was closed before the search for FIRST failed, so for now no device is open.
  EXPECT_EQ(sim.bus.OpenHandleCount(), 0u);
  EXPECT_EQ(State().DeviceOpen, kClear);
  // Hands the work to the timer, which therefore has to keep running.
  EXPECT_EQ(State().ReselectRequested, kSet);
  EXPECT_EQ(State().SettingsLoaded, kClear);
  EXPECT_TRUE(form->Timer->isActive());

  const int secondRequests = second->GetFeatureCount();
  // One tick rebuilds the list, selects its last entry, opens that device and loads it. FIRST is
  // gone, so SECOND is the only entry and moves to the label.
  Tick(100);
  EXPECT_EQ(Entries(form->SerNo), (std::vector<QString>{"SECOND"}));
  EXPECT_EQ(form->lblSerialNumber->text(), QStringLiteral(" SECOND"));
  EXPECT_EQ(State().DeviceOpen, kSet);
  EXPECT_EQ(State().ReselectRequested, kClear);
  EXPECT_EQ(sim.bus.OpenHandleCount(*second), 2u);
  EXPECT_GT(second->GetFeatureCount(), secondRequests);

  CloseWindow();
  EXPECT_TRUE(sim.bus.AllHandlesClosedOnce());
}

TEST_F(PickTest, SelectionsWhileTheListIsNotReadyDoNothing) {
  // A scan leaves this flag set; clearing it by hand gives the state in which the selection
  // handler must hold back.
  State().DeviceListReady = kClear;
  const std::size_t opened = sim.bus.HandlesOpened();
  TestableForm::ListSelect(form->SerNo, 0);
  // The total of opens would also reveal a device that was opened and closed again.
  EXPECT_EQ(sim.bus.HandlesOpened(), opened);
  EXPECT_EQ(sim.bus.OpenHandleCount(*second), 2u);
  EXPECT_EQ(State().ReselectRequested, kClear);
}

}  // namespace
}  // namespace qtx::testing
