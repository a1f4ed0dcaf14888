// The hidapi backend without a device: failed opens and unknown handles fail every query.
#include "device/hidapi_platform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <set>

namespace qtx {
namespace {

TEST(HidapiPlatformTest, MissingDeviceCannotBeOpened) {
  HidapiPlatform hid;
  EXPECT_EQ(hid.Open("/dev/hidraw-missing", false), kClosedHandle);
  EXPECT_EQ(hid.Open("", true), kClosedHandle);
}

TEST(HidapiPlatformTest, EveryQueryOnAClosedOrUnknownHandleFails) {
  HidapiPlatform hid;
  for (const Handle handle : {kClosedHandle, Handle{0}, Handle{4711}}) {
    HidAttributes attributes;
    attributes.Size = 12;
    EXPECT_FALSE(hid.GetAttributes(handle, attributes));
    EXPECT_EQ(attributes.VendorID, 0);
    EXPECT_EQ(attributes.ProductID, 0);

    std::array<uint8_t, 102> text{};
    text.fill(0x55);
    EXPECT_FALSE(hid.GetSerialNumberString(handle, std::span(text).first(100)));
    EXPECT_FALSE(hid.GetManufacturerString(handle, std::span(text).first(100)));
    EXPECT_FALSE(hid.GetProductString(handle, std::span(text).first(100)));
    EXPECT_TRUE(std::all_of(text.begin(), text.end(), [](uint8_t b) { return b == 0x55; }));

    HidCapabilities caps;
    caps.InputReportLength = 33;
    EXPECT_FALSE(hid.GetCapabilities(handle, caps));
    EXPECT_EQ(caps.InputReportLength, 33);

    std::array<uint8_t, 65> report{};
    EXPECT_FALSE(hid.GetFeature(handle, report));
    EXPECT_FALSE(hid.SetFeature(handle, report));

    std::array<uint8_t, 13000> buffer{};
    uint32_t bytesRead = 99;
    EXPECT_FALSE(hid.Read(handle, buffer, bytesRead));
    EXPECT_EQ(bytesRead, 0u);

    EXPECT_FALSE(hid.Close(handle));
  }
}

TEST(HidapiPlatformTest, PresentInterfacesListEachPathOnce) {
  HidapiPlatform hid;
  const auto paths = hid.PresentInterfaces();
  EXPECT_EQ(std::set<std::string>(paths.begin(), paths.end()).size(), paths.size());
}

}  // namespace
}  // namespace qtx
