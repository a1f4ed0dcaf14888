// The walk over the HID interfaces and the identity read, on the simulated bus: what each
// interface shows the visitor, which handles stay open, and the strings a device names itself by.
#include "device/family_walk.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "sim_bus.h"
#include "sim_clock.h"
#include "device/device_family.h"

namespace qtx {
namespace {

struct Seen {
  std::string path;
  bool opened = false;
  uint16_t productId = 0;
  std::optional<QString> serial;

  bool operator==(const Seen&) const = default;
};

class FamilyWalkTest : public ::testing::Test {
 protected:
  sim::SimDevice& AddDevice(std::u16string serial, uint16_t release = 0x0108) {
    return bus.AddDevice(sim::DeviceIdentity::ForModel(family::kProductId7308, serial, release));
  }

  std::vector<Seen> Walk(WalkStep (*decide)(const WalkedInterface&)) {
    std::vector<Seen> seen;
    WalkInterfaces(bus, bus.PresentInterfaces(), [&](const WalkedInterface& visited) {
      seen.push_back(Seen{visited.path, visited.handle != kClosedHandle,
                          visited.attributes.ProductID, visited.serial});
      return decide(visited);
    });
    return seen;
  }

  sim::VirtualClock clock;
  sim::SimBus bus{clock};
};

WalkStep GoOn(const WalkedInterface&) { return WalkStep::CloseAndGoOn; }

TEST_F(FamilyWalkTest, SerialIsReadOnlyFromOpenedDevicesOfTheFamilyAndEveryHandleIsClosed) {
  bus.AddForeignDevice(0x046D, 0xC31C, u"KB");
  AddDevice(u"LOCKED").Faults().openFails = true;
  AddDevice(u"MUTE").Faults().serialFails = true;
  AddDevice(u"NOATTR").Faults().attributesFail = true;
  AddDevice(u"QTX8A10473");

  const std::vector<Seen> seen = Walk(&GoOn);

  const std::vector<Seen> expected = {
      {"/dev/hidraw0", true, 0xC31C, std::nullopt},
      {"/dev/hidraw1", false, 0, std::nullopt},
      {"/dev/hidraw2", true, family::kProductId7308, std::nullopt},
      {"/dev/hidraw3", true, 0, std::nullopt},
      {"/dev/hidraw4", true, family::kProductId7308, QStringLiteral("QTX8A10473")},
  };
  EXPECT_EQ(seen, expected);
  EXPECT_EQ(bus.FailedOpenCount(), 1u);
  EXPECT_TRUE(bus.AllHandlesClosedOnce());
}

TEST_F(FamilyWalkTest, KeepingAHandleOpenEndsTheWalkBeforeTheNextInterfaceIsOpened) {
  AddDevice(u"FIRST");
  AddDevice(u"SECOND");

  const std::vector<Seen> seen =
      Walk([](const WalkedInterface&) { return WalkStep::KeepOpenAndStop; });

  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].serial, QStringLiteral("FIRST"));
  EXPECT_EQ(bus.HandlesOpened(), 1u);
  EXPECT_EQ(bus.OpenHandleCount(), 1u);
}

TEST_F(FamilyWalkTest, IdentityReadsBothStringsWithAPauseAfterEachAndTheFirmwareFromTheRelease) {
  struct Case {
    const char* name;
    bool manufacturerFails;
    bool productFails;
  };
  for (const Case& c : {Case{"both answer", false, false}, Case{"no manufacturer", true, false},
                        Case{"no product", false, true}}) {
    sim::SimDevice& device = AddDevice(u"QTX1", 0x010A);
    device.Identity().manufacturer = u"Maker & <b>Co</b>";
    device.Identity().product = u"P";
    device.Faults().manufacturerFails = c.manufacturerFails;
    device.Faults().productFails = c.productFails;
    const WalkedInterface opened = OpenInterface(bus, bus.PathOf(device));
    const Handle strings = bus.Open(bus.PathOf(device), true);
    const int64_t before = clock.NowMs();

    const DeviceLabels labels = ReadDeviceLabels(bus, clock, strings, opened.attributes);

    EXPECT_EQ(labels.manufacturer, c.manufacturerFails
                                       ? std::nullopt
                                       : std::optional(QStringLiteral("Maker & <b>Co</b>")))
        << c.name;
    EXPECT_EQ(labels.product, c.productFails ? std::nullopt : std::optional(QStringLiteral("P")))
        << c.name;
    EXPECT_EQ(labels.firmware.text, "1.0A") << c.name;
    EXPECT_EQ(clock.NowMs() - before, 2 * family::kRequestPauseMs) << c.name;
    EXPECT_EQ(bus.OverlappedMisuseCount(), 0u) << c.name;
    bus.Close(strings);
    bus.Close(opened.handle);
    bus.Unplug(device);
  }
  EXPECT_TRUE(bus.AllHandlesClosedOnce());
}

}  // namespace
}  // namespace qtx
