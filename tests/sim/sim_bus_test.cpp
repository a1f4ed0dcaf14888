// The simulated bus as a platform: enumeration, opening, string queries, unplugging and handles.
#include "sim_bus.h"

#include <gtest/gtest.h>
#include <poll.h>

#include <string>
#include <vector>

#include "sim_test_support.h"

namespace qtx::sim {
namespace {

using Bytes = std::vector<uint8_t>;
using testing::ReadOnce;

// Plugs simulated HID devices into a bus and drives them as a host program would: list the paths,
// open a handle, query or read, close. Most tests run on a virtual clock, so reports come due only
// when the test advances it. Manufacturer and product strings go through handles opened as
// overlapped, the other queries through plain ones, and the bus counts opens, closes and misuse
// for the tests to check. Faults and unplugging are set on the bus or device between calls to see
// which calls then fail. The last tests build their own buses to check the descriptor that signals
// a due report, which needs the real clock.
class SimBusTest : public ::testing::Test {
 protected:
  // Opens a plain handle just for this query and closes it again, so callers can still expect
  // AllHandlesClosedOnce to hold afterwards.
  HidAttributes AttributesOf(const std::string& path) {
    HidAttributes attributes;
    attributes.Size = 12;
    const Handle handle = bus.Open(path, false);
    EXPECT_TRUE(bus.GetAttributes(handle, attributes));
    bus.Close(handle);
    return attributes;
  }

  // Declared before the bus, which is built from it; members are destroyed in reverse order, so
  // the bus goes first.
  VirtualClock clock;
  SimBus bus{clock};
};

TEST_F(SimBusTest, EnumeratesEveryHidDeviceInTheOrderItWasPluggedIn) {
  bus.AddDevice(DeviceIdentity::ForModel(family::kProductId7306, u"A"));
  bus.AddForeignDevice(0x046D, 0xC31C, u"KB");
  // Shares the family's vendor ID but not a known product ID, so it shows that enumeration does
  // not filter by either; telling devices apart is left to the host.
  bus.AddForeignDevice(family::kVendorId, 0x0001, u"OTHER");
  bus.AddDevice(DeviceIdentity::ForModel(family::kProductId7310, u"B", 0x0107));
  const std::vector<std::string> paths = bus.PresentInterfaces();
  ASSERT_EQ(paths, (std::vector<std::string>{"/dev/hidraw0", "/dev/hidraw1", "/dev/hidraw2", "/dev/hidraw3"}));
  struct Expected {
    uint16_t vid, pid, release;
  };
  // The first device takes ForModel's default release, 0x0108, while the last passes 0x0107
  // explicitly. Foreign devices report 0x0100.
  const Expected expected[] = {{0x1209, 0x7306, 0x0108}, {0x046D, 0xC31C, 0x0100},
                               {0x1209, 0x0001, 0x0100}, {0x1209, 0x7310, 0x0107}};
  for (std::size_t i = 0; i < paths.size(); ++i) {
    const HidAttributes a = AttributesOf(paths[i]);
    EXPECT_EQ(a.VendorID, expected[i].vid) << paths[i];
    EXPECT_EQ(a.ProductID, expected[i].pid) << paths[i];
    EXPECT_EQ(a.VersionNumber, expected[i].release) << paths[i];
  }
  EXPECT_TRUE(bus.AllHandlesClosedOnce());
}

TEST_F(SimBusTest, ForeignDeviceAnswersIdentityButNoFeatureReports) {
  ForeignDevice& keyboard = bus.AddForeignDevice(0x046D, 0xC31C, u"KB");
  const Handle handle = bus.Open(bus.PathOf(keyboard), false);
  Bytes buffer(65, 0);
  EXPECT_FALSE(bus.GetFeature(handle, buffer));
  EXPECT_FALSE(bus.SetFeature(handle, Bytes(65, 0)));
  bool ok = false;
  // An empty read alone could also mean failure, as ReadOnce returns no bytes for both. The flag
  // tells them apart: here the read succeeds with nothing to deliver.
  EXPECT_TRUE(ReadOnce(bus, handle, &ok).empty());
  EXPECT_TRUE(ok);
  HidCapabilities caps;
  EXPECT_TRUE(bus.GetCapabilities(handle, caps));
  EXPECT_EQ(caps.UsagePage, 0x01);
  EXPECT_EQ(caps.FeatureReportLength, 0);
  bus.Close(handle);
}

TEST_F(SimBusTest, SerialComesBackAsUtf16LeWithHighBytesKept) {
  SimDevice& device = bus.AddDevice(DeviceIdentity::ForModel(family::kProductId7308, u"\u0141B\u20AC9"));
  const Handle handle = bus.Open(bus.PathOf(device), false);
  // The 0xEE filling shows where writing stops. U+0141 becomes 41 01, B becomes 42 00, U+20AC
  // becomes AC 20 and 9 becomes 39 00; then come two terminator bytes, and the rest stays 0xEE.
  Bytes buffer(100, 0xEE);
  ASSERT_TRUE(bus.GetSerialNumberString(handle, buffer));
  EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + 12),
            (Bytes{0x41, 0x01, 0x42, 0x00, 0xAC, 0x20, 0x39, 0x00, 0x00, 0x00, 0xEE, 0xEE}));
  bus.Close(handle);
}

struct StringBufferCase {
  std::string name;
  std::size_t bufferSize;
  Bytes expected;  // the whole buffer afterwards, prefilled with 0xEE
};

class StringBufferTest : public SimBusTest, public ::testing::WithParamInterface<StringBufferCase> {};

// XYZ needs 6 bytes, or 8 with its terminator. A buffer of 5 takes two units and keeps 0xEE in its
// odd byte, 6 takes the text alone, and 9 takes everything with its last byte untouched. A short
// or even empty buffer is still a success, so the return value does not tell a caller that the
// text was cut.
TEST_P(StringBufferTest, WritesWholeCodeUnitsOnlyAndTheTerminatorWhenItFits) {
  SimDevice& device = bus.AddDevice(DeviceIdentity::ForModel(family::kProductId7308, u"XYZ"));
  const Handle handle = bus.Open(bus.PathOf(device), false);
  Bytes buffer(GetParam().bufferSize, 0xEE);
  EXPECT_TRUE(bus.GetSerialNumberString(handle, buffer));
  EXPECT_EQ(buffer, GetParam().expected);
  bus.Close(handle);
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, StringBufferTest,
    ::testing::Values(StringBufferCase{"Empty", 0, {}},
                      StringBufferCase{"OddSizeLeavesTheHalfUnit", 5, {'X', 0, 'Y', 0, 0xEE}},
                      StringBufferCase{"ExactlyTheTextNoTerminator", 6, {'X', 0, 'Y', 0, 'Z', 0}},
                      StringBufferCase{"TerminatorFits", 9, {'X', 0, 'Y', 0, 'Z', 0, 0, 0, 0xEE}}),
    [](const auto& info) { return info.param.name; });

TEST_F(SimBusTest, ManufacturerAndProductStringsComeFromTheIdentity) {
  DeviceIdentity identity = DeviceIdentity::ForModel(family::kProductId7310, u"S");
  identity.manufacturer = u"Mk";
  SimDevice& device = bus.AddDevice(identity);
  const Handle handle = bus.Open(bus.PathOf(device), true);
  Bytes buffer(100, 0);
  ASSERT_TRUE(bus.GetManufacturerString(handle, buffer));
  EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + 6), (Bytes{'M', 0, 'k', 0, 0, 0}));
  ASSERT_TRUE(bus.GetProductString(handle, buffer));
  EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + 4), (Bytes{'Q', 0, 'T', 0}));
  EXPECT_EQ(bus.OverlappedMisuseCount(), 0u);
  // An attribute query on the overlapped handle is counted as misuse, whereas the two string
  // queries above left the count at 0. Only the count matters here, so the call's result is not
  // checked.
  HidAttributes attributes;
  bus.GetAttributes(handle, attributes);
  EXPECT_EQ(bus.OverlappedMisuseCount(), 1u);
  bus.Close(handle);
}

struct FaultCase {
  std::string name;
  // A pointer to the flag, so one test body can set whichever fault the case names and later
  // compare it with the flag belonging to each call.
  bool DeviceFaults::*fault;
};

class FaultTest : public SimBusTest, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(FaultTest, InjectedFaultFailsOnlyThatCall) {
  SimDevice& device = bus.AddDevice();
  device.Faults().*(GetParam().fault) = true;
  // Two handles are needed because the manufacturer and product queries belong on an overlapped
  // handle and the rest on a plain one. Neither open may fail, since the faults tested here
  // concern later calls.
  const Handle handle = bus.Open(bus.PathOf(device), false);
  const Handle strings = bus.Open(bus.PathOf(device), true);
  ASSERT_NE(handle, kClosedHandle);
  ASSERT_NE(strings, kClosedHandle);
  Bytes text(100, 0);
  HidAttributes attributes;
  HidCapabilities caps;
  Bytes feature(65, 0);
  uint32_t got = 0;
  // Braced initializers are evaluated left to right, so the calls run in the order written and
  // results[i] belongs to the i-th call.
  const bool results[] = {
      bus.GetAttributes(handle, attributes), bus.GetSerialNumberString(handle, text),
      bus.GetManufacturerString(strings, text), bus.GetProductString(strings, text),
      bus.GetCapabilities(handle, caps), bus.GetFeature(handle, feature),
      bus.SetFeature(handle, testing::CommandReport(11, {1})), bus.Read(handle, feature, got)};
  // Has to list the flags in the same order as the calls above; a new call needs an entry at the
  // same position in both arrays.
  const bool DeviceFaults::*order[] = {&DeviceFaults::attributesFail, &DeviceFaults::serialFails,
                                       &DeviceFaults::manufacturerFails, &DeviceFaults::productFails,
                                       &DeviceFaults::capabilitiesFail, &DeviceFaults::getFeatureFails,
                                       &DeviceFaults::setFeatureFails, &DeviceFaults::readFails};
  for (std::size_t i = 0; i < std::size(order); ++i) {
    // A call should succeed exactly when its flag is not the injected one. In the Serial case,
    // results[1] must be false and the other seven true.
    EXPECT_EQ(results[i], order[i] != GetParam().fault) << "call " << i;
  }
  bus.Close(handle);
  bus.Close(strings);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, FaultTest,
    ::testing::Values(FaultCase{"Attributes", &DeviceFaults::attributesFail},
                      FaultCase{"Serial", &DeviceFaults::serialFails},
                      FaultCase{"Manufacturer", &DeviceFaults::manufacturerFails},
                      FaultCase{"Product", &DeviceFaults::productFails},
                      FaultCase{"Capabilities", &DeviceFaults::capabilitiesFail},
                      FaultCase{"GetFeature", &DeviceFaults::getFeatureFails},
                      FaultCase{"SetFeature", &DeviceFaults::setFeatureFails},
                      FaultCase{"Read", &DeviceFaults::readFails}),
    [](const auto& info) { return info.param.name; });

TEST_F(SimBusTest, FailedOpensGiveTheClosedHandleAndEveryQueryOnItFails) {
  SimDevice& device = bus.AddDevice();
  // Blocks just the overlapped open: the plain open on the next line still has to give a usable
  // handle.
  device.Faults().overlappedOpenFails = true;
  const Handle handle = bus.Open(bus.PathOf(device), false);
  EXPECT_NE(handle, kClosedHandle);
  const Handle strings = bus.Open(bus.PathOf(device), true);
  EXPECT_EQ(strings, kClosedHandle);
  Bytes text(100, 0);
  EXPECT_FALSE(bus.GetManufacturerString(strings, text));
  device.Faults().openFails = true;
  EXPECT_EQ(bus.Open(bus.PathOf(device), false), kClosedHandle);
  EXPECT_EQ(bus.Open("/dev/hidraw99", false), kClosedHandle);
  EXPECT_EQ(bus.Open("", false), kClosedHandle);
  // The four are the overlapped open, the plain open once openFails is set, the path of no device,
  // and the empty path. The first open succeeded and is not counted.
  EXPECT_EQ(bus.FailedOpenCount(), 4u);
  HidAttributes attributes;
  EXPECT_FALSE(bus.GetAttributes(kClosedHandle, attributes));
  EXPECT_EQ(attributes.VendorID, 0);
  bus.Close(handle);
}

TEST_F(SimBusTest, CapabilitiesCarryTheDeviceReportLengths) {
  DeviceIdentity identity;
  // Unlike the 65-byte reports used elsewhere in these tests, so the capabilities must come from
  // the identity and not from fixed lengths.
  identity.inputReportLength = 13;
  identity.featureReportLength = 200;
  SimDevice& device = bus.AddDevice(identity);
  const Handle handle = bus.Open(bus.PathOf(device), false);
  HidCapabilities caps;
  ASSERT_TRUE(bus.GetCapabilities(handle, caps));
  EXPECT_EQ(caps.InputReportLength, 13);
  EXPECT_EQ(caps.FeatureReportLength, 200);
  EXPECT_EQ(caps.UsagePage, 0xFF00);
  bus.Close(handle);
}

TEST_F(SimBusTest, UnplugFailsEveryCallOnOpenHandlesButTheirClose) {
  SimDevice& device = bus.AddDevice();
  // Kept before unplugging, because PathOf gives an empty string for an unplugged device and the
  // reopen below must try the old path.
  const std::string path = bus.PathOf(device);
  const Handle handle = bus.Open(path, false);
  const Handle strings = bus.Open(path, true);
  // Lets reports come due first, so the failing read shows that unplugging wins over input that
  // was already waiting.
  clock.Advance(50);
  bus.Unplug(device);
  bool ok = true;
  EXPECT_TRUE(ReadOnce(bus, handle, &ok).empty());
  EXPECT_FALSE(ok);
  Bytes buffer(65, 0);
  HidAttributes attributes;
  EXPECT_FALSE(bus.GetFeature(handle, buffer));
  EXPECT_FALSE(bus.SetFeature(handle, testing::CommandReport(11, {1})));
  EXPECT_FALSE(bus.GetAttributes(handle, attributes));
  EXPECT_FALSE(bus.GetManufacturerString(strings, buffer));
  EXPECT_TRUE(bus.PresentInterfaces().empty());
  EXPECT_EQ(bus.Open(path, false), kClosedHandle);
  // Closing still succeeds after the device is gone, and it is still required: the bookkeeping
  // check below expects both handles to be closed exactly once.
  EXPECT_TRUE(bus.Close(handle));
  EXPECT_TRUE(bus.Close(strings));
  EXPECT_TRUE(bus.AllHandlesClosedOnce());
}

TEST_F(SimBusTest, AQueuedReadTakesWhatIsThereAndNeverWaits) {
  SimDevice& device = bus.AddDevice();
  const Handle handle = bus.Open(bus.PathOf(device), false);
  // Room for 200 reports of 65 bytes, so one call can empty the queue.
  Bytes buffer(13000, 0);
  uint32_t got = 0;
  // Whatever queued at opening is taken; after it nothing is due before time passes.
  ASSERT_TRUE(bus.ReadQueued(handle, buffer, got));
  // The virtual clock would show any wait, since a read that waits moves it forward; an unchanged
  // time proves the empty read returned at once.
  const int64_t before = clock.NowMs();
  ASSERT_TRUE(bus.ReadQueued(handle, buffer, got));
  EXPECT_EQ(got, 0u);
  EXPECT_EQ(clock.NowMs(), before) << "a queued read waited";
  // Once time passed, it takes the reports that came meanwhile.
  clock.Advance(50);
  ASSERT_TRUE(bus.ReadQueued(handle, buffer, got));
  EXPECT_GT(got, 0u);
  EXPECT_EQ(got % 65, 0u);  // whole reports
  bus.Unplug(device);
  EXPECT_FALSE(bus.ReadQueued(handle, buffer, got)) << "a gone device fails the queued read too";
  bus.Close(handle);
}

TEST_F(SimBusTest, ReplugGivesANewPathInTheSamePlaceOfTheOrder) {
  SimDevice& first = bus.AddDevice(DeviceIdentity::ForModel(family::kProductId7306, u"1"));
  bus.AddDevice(DeviceIdentity::ForModel(family::kProductId7308, u"2"));
  bus.Unplug(first);
  EXPECT_EQ(bus.PathOf(first), "");
  EXPECT_FALSE(bus.IsPlugged(first));
  bus.Plug(first);
  // The devices first had hidraw0 and hidraw1. The replugged one gets the next unused number, 2,
  // rather than its old 0, yet is still listed first, so list order does not follow path numbers.
  EXPECT_EQ(bus.PresentInterfaces(), (std::vector<std::string>{"/dev/hidraw2", "/dev/hidraw1"}));
  const Handle handle = bus.Open("/dev/hidraw2", false);
  EXPECT_NE(handle, kClosedHandle);
  bus.Close(handle);
}

TEST_F(SimBusTest, HandleBookkeepingCatchesDoubleAndStrayCloses) {
  SimDevice& device = bus.AddDevice();
  const Handle a = bus.Open(bus.PathOf(device), false);
  const Handle b = bus.Open(bus.PathOf(device), true);
  EXPECT_NE(a, b);
  EXPECT_EQ(bus.OpenHandleCount(), 2u);
  EXPECT_EQ(bus.OpenHandleCount(device), 2u);
  EXPECT_TRUE(bus.Close(a));
  EXPECT_FALSE(bus.Close(a));
  // The closed-handle value was never issued, so this counts as an invalid close, while closing a
  // a second time counts as a double one.
  EXPECT_FALSE(bus.Close(kClosedHandle));
  // False for two reasons at this point: a was closed twice and b is still open.
  EXPECT_FALSE(bus.AllHandlesClosedOnce());
  EXPECT_TRUE(bus.Close(b));
  EXPECT_EQ(bus.OpenHandleCount(), 0u);
  EXPECT_EQ(bus.HandlesOpened(), 2u);
  // Counts successful closes, one for each handle; the refused attempts appear in the double and
  // invalid counts instead.
  EXPECT_EQ(bus.CloseCount(), 2u);
  EXPECT_EQ(bus.DoubleCloseCount(), 1u);
  EXPECT_EQ(bus.InvalidCloseCount(), 1u);
  bool ok = true;
  EXPECT_TRUE(ReadOnce(bus, a, &ok).empty());
  EXPECT_FALSE(ok) << "a closed handle reads nothing";
  // A value never issued, above the last one, is stray; closing b again is a double close.
  EXPECT_FALSE(bus.Close(b + 100));
  EXPECT_FALSE(bus.Close(b));
  EXPECT_EQ(bus.InvalidCloseCount(), 2u);
  EXPECT_EQ(bus.DoubleCloseCount(), 2u);
}

TEST_F(SimBusTest, EnumerationCanFailAndIsCounted) {
  bus.AddDevice();
  bus.SetEnumerationFails(true);
  EXPECT_TRUE(bus.PresentInterfaces().empty());
  bus.SetEnumerationFails(false);
  EXPECT_EQ(bus.PresentInterfaces().size(), 1u);
  // Both listings count, including the one that was made to fail.
  EXPECT_EQ(bus.EnumerationCount(), 2);
}

}  // namespace
}  // namespace qtx::sim

namespace qtx::sim {
namespace {

// A timeout gives 0 and an error -1, so both read as not readable. A timeout of 0 asks for the
// state right now without waiting.
bool PollsReadable(int fd, int timeoutMs) {
  pollfd ready{fd, POLLIN, 0};
  return ::poll(&ready, 1, timeoutMs) > 0;
}

TEST(SimBusReadyDescriptorTest, TheVirtualClockOffersNone) {
  VirtualClock clock;
  SimBus bus(clock);
  bus.AddDevice(DeviceIdentity::ForModel(family::kProductId7308, u"A"));
  const Handle handle = bus.Open("/dev/hidraw0", false);
  // Virtual time moves only when a test moves it, so no descriptor could become ready by itself;
  // -1 tells the caller there is nothing to poll.
  EXPECT_EQ(bus.InputReadyDescriptor(handle), -1);
  bus.Close(handle);
}

TEST(SimBusReadyDescriptorTest, OnTheRealClockItFiresWhenTheNextReportIsDueAndAtOnceOnUnplugging) {
  RealClock clock;
  SimBus bus(clock);
  SimDevice& device = bus.AddDevice(DeviceIdentity::ForModel(family::kProductId7308, u"A"));
  const Handle handle = bus.Open("/dev/hidraw0", false);
  const int ready = bus.InputReadyDescriptor(handle);
  ASSERT_GE(ready, 0);
  EXPECT_EQ(bus.InputReadyDescriptor(handle), ready) << "one descriptor per handle";
  std::vector<uint8_t> buffer(13000);
  // Each round waits for a report, takes it and checks that the descriptor went quiet. Without the
  // last step, a descriptor that stayed ready would pass the next wait for the wrong reason.
  for (int report = 0; report < 3; ++report) {
    ASSERT_TRUE(PollsReadable(ready, 100)) << "an idle report is due every 8 ms";
    // Taken after poll returns, so the time measured covers the read alone and not the wait for
    // the report.
    const int64_t due = clock.NowMs();
    uint32_t got = 0;
    ASSERT_TRUE(bus.Read(handle, buffer, got));
    EXPECT_GE(got, 65u) << "the read found its report without waiting";
    EXPECT_LT(clock.NowMs() - due, kReadWaitMs) << "and returned without the read's wait";
    EXPECT_FALSE(PollsReadable(ready, 0)) << "taken: not readable until the next one";
  }
  bus.Unplug(device);
  // Polled with no timeout, so unplugging must have made the descriptor ready already. A host
  // blocked in poll then wakes, and learns from the failing read that the device is gone.
  EXPECT_TRUE(PollsReadable(ready, 0)) << "a pending wait ends at once";
  uint32_t got = 0;
  EXPECT_FALSE(bus.Read(handle, buffer, got)) << "and its read finds the device gone";
  EXPECT_TRUE(bus.Close(handle));
}

}  // namespace
}  // namespace qtx::sim
