// The hidapi backend without a device: failed opens and unknown handles fail every query, and
// each failure keeps its reason and logs it under qtx.device when that is switched on.
#include "hidapi_platform.h"

#include <gtest/gtest.h>

#include <QLoggingCategory>
#include <algorithm>
#include <array>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "base/log_categories.h"
#include "support/log_capture.h"

namespace qtx {
namespace {

using testing::LogCapture;

// Calls HidapiPlatform with paths and handles that lead to no device, so no hardware is needed.
// The tests check that such calls fail, what they leave in the caller's buffers, and the reason
// kept in LastFailure. Each failure overwrites that reason and a successful call empties it, so
// the order of calls matters wherever the text is compared. One test also switches the log
// category on and compares the captured message with the same reason.
TEST(HidapiPlatformTest, MissingDeviceCannotBeOpened) {
  HidapiPlatform hid;
  EXPECT_EQ(hid.Open("/dev/hidraw-missing", false), kClosedHandle);
  EXPECT_EQ(hid.Open("", true), kClosedHandle);
}

TEST(HidapiPlatformTest, EveryQueryOnAClosedOrUnknownHandleFails) {
  HidapiPlatform hid;
  // This object has opened nothing, so no number can be valid, whatever its value.
  for (const Handle handle : {kClosedHandle, Handle{0}, Handle{4711}}) {
    HidAttributes attributes;
    attributes.Size = 12;
    EXPECT_FALSE(hid.GetAttributes(handle, attributes));
    // The IDs keep their initial zeros, so a failed query cannot pass for a device.
    EXPECT_EQ(attributes.VendorID, 0);
    EXPECT_EQ(attributes.ProductID, 0);

    std::array<uint8_t, 102> text{};
    // The pattern shows any write. Only the first 100 of the 102 bytes are handed over, so the
    // last two would reveal an overrun.
    text.fill(0x55);
    EXPECT_FALSE(hid.GetSerialNumberString(handle, std::span(text).first(100)));
    EXPECT_FALSE(hid.GetManufacturerString(handle, std::span(text).first(100)));
    EXPECT_FALSE(hid.GetProductString(handle, std::span(text).first(100)));
    EXPECT_TRUE(std::all_of(text.begin(), text.end(), [](uint8_t b) { return b == 0x55; }));

    HidCapabilities caps;
    caps.InputReportLength = 33;
    EXPECT_FALSE(hid.GetCapabilities(handle, caps));
    // The old length survives a failure; the window relies on this when it keeps its previous
    // lengths.
    EXPECT_EQ(caps.InputReportLength, 33);

    std::array<uint8_t, 65> report{};
    EXPECT_FALSE(hid.GetFeature(handle, report));
    EXPECT_FALSE(hid.SetFeature(handle, report));

    std::array<uint8_t, 13000> buffer{};
    uint32_t bytesRead = 99;
    EXPECT_FALSE(hid.Read(handle, buffer, bytesRead));
    // Unlike the lengths, the count is reset from 99 to 0, so a caller cannot take old buffer
    // content for new data.
    EXPECT_EQ(bytesRead, 0u);

    EXPECT_FALSE(hid.Close(handle));
  }
}

TEST(HidapiPlatformTest, AFailedOpenNamesTheCallThePathAndTheReason) {
  HidapiPlatform hid;
  ASSERT_EQ(hid.Open("/dev/hidraw-missing", false), kClosedHandle);
  const std::string prefix = "hid_open_path: /dev/hidraw-missing: ";
  // hidapi words the rest of the message, so only the part before it is compared exactly.
  EXPECT_EQ(hid.LastFailure().substr(0, prefix.size()), prefix);
  EXPECT_GT(hid.LastFailure().size(), prefix.size()) << "hidapi's reason follows";

  ASSERT_EQ(hid.Open("", false), kClosedHandle);
  // An empty path has a fixed text of its own, with no reason from hidapi behind it.
  EXPECT_EQ(hid.LastFailure(), "hid_open_path: no path");
}

TEST(HidapiPlatformTest, AnUnknownHandleIsNamedInTheFailureOfEachCall) {
  HidapiPlatform hid;
  std::array<uint8_t, 65> report{};
  uint32_t bytesRead = 0;
  HidCapabilities caps;
  const std::vector<std::pair<bool, std::string>> calls = {
      {hid.GetFeature(4711, report), "hid_get_feature_report"},
      {hid.SetFeature(4711, report), "hid_send_feature_report"},
      {hid.GetCapabilities(4711, caps), "report descriptor"},
      {hid.Read(4711, report, bytesRead), "hid_read_timeout"},
      {hid.ReadQueued(4711, report, bytesRead), "hid_read_timeout"},
      {hid.Close(4711), "hid_close"},
  };
  for (const auto& [ok, call] : calls) {
    EXPECT_FALSE(ok) << call;
  }
  // Each call replaced the reason of the one before; the last one is kept.
  EXPECT_EQ(hid.LastFailure(), "hid_close: no open device has handle 4711");
  EXPECT_FALSE(hid.GetProductString(4711, std::span(report).first(64)));
  EXPECT_EQ(hid.LastFailure(), "hid_get_product_string: no open device has handle 4711");
}

TEST(HidapiPlatformTest, ASucceedingCallClearsTheReason) {
  HidapiPlatform hid;
  ASSERT_EQ(hid.Open("/dev/hidraw-missing", false), kClosedHandle);
  // Makes sure there is a reason to clear; otherwise the check at the end would prove nothing.
  ASSERT_FALSE(hid.LastFailure().empty());
  // Listing succeeds with no device attached, which makes it usable here as the call that works.
  hid.PresentInterfaces();
  EXPECT_EQ(hid.LastFailure(), "");
}

TEST(LogCategories, TheirDebugMessagesAreOffUntilARuleSwitchesThemOn) {
  const LogCapture capture;
  // Filter rules hold for the whole process; an empty string removes those set before, so the
  // categories show their defaults.
  QLoggingCategory::setFilterRules(QString());
  EXPECT_STREQ(lcDevice().categoryName(), "qtx.device");
  EXPECT_STREQ(lcClock().categoryName(), "qtx.clock");
  EXPECT_STREQ(lcLinks().categoryName(), "qtx.links");
  for (const QLoggingCategory* category : {&lcDevice(), &lcClock(), &lcLinks()}) {
    EXPECT_FALSE(category->isDebugEnabled()) << category->categoryName();
    EXPECT_TRUE(category->isWarningEnabled()) << category->categoryName();
  }

  HidapiPlatform hid;
  hid.Open("/dev/hidraw-missing", false);
  // The open failed, but with debug output off its reason is only kept, not logged.
  EXPECT_TRUE(LogCapture::messages().empty());

  QLoggingCategory::setFilterRules(QStringLiteral("qtx.device.debug=true"));
  hid.Open("/dev/hidraw-missing", false);
  // One message for one failed open; the earlier silent failure is not delivered later.
  ASSERT_EQ(LogCapture::messages().size(), 1u);
  EXPECT_EQ(LogCapture::messages()[0].first, "qtx.device");
  EXPECT_EQ(LogCapture::messages()[0].second, hid.LastFailure());
}

TEST(HidapiPlatformTest, PresentInterfacesListEachPathOnce) {
  HidapiPlatform hid;
  const auto paths = hid.PresentInterfaces();
  // A set drops repeats, so equal sizes mean there were none. With no device present both are 0.
  EXPECT_EQ(std::set<std::string>(paths.begin(), paths.end()).size(), paths.size());
}

}  // namespace
}  // namespace qtx
