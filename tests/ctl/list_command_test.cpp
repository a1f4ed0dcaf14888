// qtx-gpsdoctl list and the choice of device, against the simulated bus.
#include <gtest/gtest.h>

#include <cerrno>

#include "ctl_run.h"
#include "demo_family.h"
#include "device_choice.h"
#include "exit_codes.h"
#include "forwarding_hid_platform.h"
#include "device/device_family.h"

namespace qtx::ctl::testing {
namespace {

// Both forms are compared byte for byte, so a change to the tabs, the key order inside a JSON
// object or the final newline shows here. The rows follow the bus: /dev/hidraw0 comes first,
// whatever the serials would sort to.
TEST(ListCommand, ListsTheDemoDevicesInEnumerationOrder) {
  CtlRunner ctl;
  sim::AddDemoFamily(ctl.Bus(), {});
  const CtlResult text = ctl.Run({"list"});
  EXPECT_EQ(text.exitCode, kExitOk);
  EXPECT_EQ(text.out,
            "SERIAL\tMODEL\tFIRMWARE\tPATH\tACCESS\n"
            "QTX8A10473\tQTX-7308\t1.08\t/dev/hidraw0\tok\n"
            "QTX10B20981\tQTX-7310\t1.08\t/dev/hidraw1\tok\n");
  const CtlResult json = ctl.Run({"list", "--json"});
  EXPECT_EQ(json.exitCode, kExitOk);
  EXPECT_EQ(json.out,
            "[{\"accessible\":true,\"firmware\":\"1.08\",\"model\":\"QTX-7308\",\"path\":"
            "\"/dev/hidraw0\",\"serial\":\"QTX8A10473\",\"single_output\":false},"
            "{\"accessible\":true,\"firmware\":\"1.08\",\"model\":\"QTX-7310\",\"path\":"
            "\"/dev/hidraw1\",\"serial\":\"QTX10B20981\",\"single_output\":true}]\n");
  // Asked after both runs, so a handle leaked or closed twice by either form of the listing fails
  // the test.
  EXPECT_TRUE(ctl.Bus().AllHandlesClosedOnce());
}

// Two devices are attached and neither may appear: the first has another vendor's ID, the second
// the family's vendor ID with a product ID outside the family. A filter on the vendor alone would
// let the second through. With nothing to list the text form leaves out even its header line,
// while JSON still prints "[]", so that a parser gets a valid document.
TEST(ListCommand, NoDeviceIsNoErrorAndJsonIsAnEmptyArray) {
  CtlRunner ctl;
  ctl.Bus().AddForeignDevice(0x046D, 0xC52B, u"FOREIGN1");
  ctl.Bus().AddDevice(
      sim::DeviceIdentity{family::kVendorId, 0x7307});  // the maker's, not the family
  const CtlResult text = ctl.Run({"list"});
  EXPECT_EQ(text.exitCode, kExitOk);
  EXPECT_EQ(text.out, "");
  const CtlResult json = ctl.Run({"list", "--json"});
  EXPECT_EQ(json.out, "[]\n");
}

// A QTX-7306 whose opens fail with openError; the system still tells its IDs and serial.
void AddUnopenableDevice(CtlRunner& ctl, int openError) {
  // The fault is set on a device that is already on the bus: enumeration still finds it, and only
  // opening it fails.
  sim::SimDevice& device =
      ctl.Bus().AddDevice(sim::DeviceIdentity::ForModel(family::kProductId7306, u"QTX6C00017"));
  device.Faults().openFails = true;
  device.Faults().openError = openError;
  // Takes the place of what the system tells about a device without opening it. It ignores the
  // path and gives one fixed identity, which must match the device added above, so it suits a bus
  // with this one device only.
  ctl.unopenedIdentity = [](const std::string&) {
    return std::optional<HidrawIdentity>(
        HidrawIdentity{family::kVendorId, family::kProductId7306, "QTX6C00017"});
  };
}

// Not being allowed to open a device is a result of the listing, not a failure of it, so the exit
// code stays kExitOk. Serial and model come from the identity known without opening; the firmware
// stays unknown and is printed as "-" in the text and as null in JSON.
TEST(ListCommand, ADeviceThisUserMayNotOpenIsListedWithTheUdevHint) {
  CtlRunner ctl;
  AddUnopenableDevice(ctl, EACCES);
  const CtlResult text = ctl.Run({"list"});
  EXPECT_EQ(text.exitCode, kExitOk);
  EXPECT_EQ(text.out,
            "SERIAL\tMODEL\tFIRMWARE\tPATH\tACCESS\n"
            "QTX6C00017\tQTX-7306\t-\t/dev/hidraw0\tno-access\n");
  // The hint goes to standard error and leaves the table on standard output clean for scripts; in
  // JSON it is a member of the device's own object.
  EXPECT_NE(text.err.find("udev rule"), std::string::npos);
  const CtlResult json = ctl.Run({"list", "--json"});
  EXPECT_NE(json.out.find("\"accessible\":false"), std::string::npos);
  EXPECT_NE(json.out.find("\"firmware\":null"), std::string::npos);
  EXPECT_NE(json.out.find("\"hint\":"), std::string::npos);
}

// EBUSY is no matter of permission, so the access column says "error" instead of "no-access" and
// the message carries the system's text instead of the udev hint.
TEST(ListCommand, ADeviceBusyForTheMomentIsListedWithTheSystemsReason) {
  CtlRunner ctl;
  AddUnopenableDevice(ctl, EBUSY);
  const CtlResult text = ctl.Run({"list"});
  EXPECT_EQ(text.exitCode, kExitOk);
  EXPECT_EQ(text.out,
            "SERIAL\tMODEL\tFIRMWARE\tPATH\tACCESS\n"
            "QTX6C00017\tQTX-7306\t-\t/dev/hidraw0\terror\n");
  EXPECT_EQ(text.err,
            "qtx-gpsdoctl: QTX-7306 found, but /dev/hidraw0 cannot be opened: Device or resource "
            "busy\n");
  // The same fault that list only mentions ends show with a device error, because show needs the
  // device open. Its message names the subcommand and the serial in front.
  const CtlResult show = ctl.Run({"show"});
  EXPECT_EQ(show.exitCode, kExitDeviceError);
  EXPECT_EQ(show.err,
            "qtx-gpsdoctl show: QTX6C00017: QTX-7306 found, but /dev/hidraw0 cannot be opened: "
            "Device or resource busy\n");
}

// Listed a moment ago, gone busy when the command opens it: the replug of a device that another
// program grabbed at once.
class FailingSecondOpen : public sim::ForwardingHidPlatform {
 public:
  // The device is held by reference and not owned: it has to stay on the bus's books for as long
  // as this platform is used.
  FailingSecondOpen(sim::SimBus& bus, sim::SimDevice& device)
      : ForwardingHidPlatform(bus), device_(device) {}
  Handle Open(const std::string& path, bool overlapped) override {
    // Counts opens of whatever path: the first belongs to the listing, the second to the command
    // itself. The fault is set before the call is forwarded, so this very open already fails, and
    // so do later ones, as nothing clears it. One more open during the listing would shift the
    // failure to the wrong step.
    if (++opens_ == 2) {
      device_.Faults().openFails = true;
      device_.Faults().openError = EBUSY;
    }
    return ForwardingHidPlatform::Open(path, overlapped);
  }

 private:
  sim::SimDevice& device_;
  int opens_ = 0;
};

// Here the device passes the choice as accessible and fails only afterwards, on another path than
// a device found busy while listing. The expected text shows the difference: no serial stands
// before the model.
TEST(DeviceOpening, AnOpenThatFailsAfterTheListingSaysTheSystemsReason) {
  CtlRunner ctl;
  sim::SimDevice& device =
      ctl.Bus().AddDevice(sim::DeviceIdentity::ForModel(family::kProductId7308, u"QTX8A10473"));
  FailingSecondOpen platform(ctl.Bus(), device);
  // The runner keeps only a pointer, so the platform must outlive the runs that use it.
  ctl.platform = &platform;
  const CtlResult show = ctl.Run({"show"});
  EXPECT_EQ(show.exitCode, kExitDeviceError);
  EXPECT_EQ(show.err,
            "qtx-gpsdoctl show: QTX-7308 found, but /dev/hidraw0 cannot be opened: Device or "
            "resource busy\n");
}

TEST(ListCommand, HelpAndBadArguments) {
  CtlRunner ctl;
  const CtlResult help = ctl.Run({"list", "--help"});
  EXPECT_EQ(help.exitCode, kExitOk);
  // A search backwards from position 0 can match only at the start, so this tests that the help
  // begins with the usage line.
  EXPECT_EQ(help.out.rfind("Usage: qtx-gpsdoctl list", 0), 0u);
  EXPECT_EQ(ctl.Run({"list", "--bogus"}).exitCode, kExitUsage);
  EXPECT_EQ(ctl.Run({"list", "extra"}).exitCode, kExitUsage);
  EXPECT_EQ(ctl.Run({"frobnicate"}).exitCode, kExitUsage);
  // No arguments at all is a usage error, whereas asking for the help is a success.
  EXPECT_EQ(ctl.Run({}).exitCode, kExitUsage);
  const CtlResult programHelp = ctl.Run({"--help"});
  EXPECT_EQ(programHelp.exitCode, kExitOk);
  EXPECT_NE(programHelp.out.find("  list "), std::string::npos);
}

ListedDevice Listed(std::string serial, bool accessible = true, int openError = 0) {
  return ListedDevice{std::move(serial), family::kProductId7308, 0x0108, "/dev/hidraw9",
                      accessible, openError};
}

struct ChoiceCase {
  const char* name;
  std::vector<ListedDevice> devices;
  std::optional<std::string> serial;
  int exitCode;  // 0: a device is chosen
  // Read in two ways: with exitCode 0 it is the whole serial of the chosen device, otherwise a
  // part that the error message must contain.
  std::string chosenOrMessagePart;
};

// The serial is matched exactly first and without regard to letter case second, so "QTX8A1" picks
// the second of "qtx8a1" and "QTX8A1" and is not ambiguous. Blanks count: "A1 " does not find
// "A1". Control characters never reach the terminal from a message: the escape in the last serial
// comes out as "?".
TEST(DeviceChoice, ByTheOnlyDeviceOrBySerial) {
  const ChoiceCase cases[] = {
      {"no device", {}, std::nullopt, kExitDeviceError, "no device"},
      {"one device, no serial", {Listed("A1")}, std::nullopt, 0, "A1"},
      {"two devices, no serial", {Listed("A1"), Listed("B2")}, std::nullopt, kExitUsage, "A1, B2"},
      {"two devices, serial of the second", {Listed("A1"), Listed("B2")}, "B2", 0, "B2"},
      {"serial not attached", {Listed("A1")}, "C3", kExitDeviceError, "C3"},
      {"serial in another letter case", {Listed("QTX8A1")}, "qtx8a1", 0, "QTX8A1"},
      {"the exact case first", {Listed("qtx8a1"), Listed("QTX8A1")}, "QTX8A1", 0, "QTX8A1"},
      {"the same letters only", {Listed("A1")}, "A1 ", kExitDeviceError, "A1 "},
      {"device not accessible", {Listed("A1", false)}, std::nullopt, kExitDeviceError, "udev"},
      {"device refused by permission",
       {Listed("A1", false, EACCES)},
       std::nullopt,
       kExitDeviceError,
       "udev"},
      {"device busy for the moment",
       {Listed("A1", false, EBUSY)},
       std::nullopt,
       kExitDeviceError,
       "A1: QTX-7308 found, but /dev/hidraw9 cannot be opened: Device or resource busy"},
      {"hostile serial is printed tamed",
       {Listed("A\x1b[2J"), Listed("B")},
       std::nullopt,
       kExitUsage,
       "A?[2J, B"},
  };
  for (const ChoiceCase& c : cases) {
    const auto choice = ChooseDevice(c.devices, c.serial);
    if (c.exitCode == 0) {
      // Fatal on purpose: std::get on the wrong alternative throws. It also ends the whole test,
      // so the cases after a wrong kind of result do not run.
      ASSERT_TRUE(std::holds_alternative<ListedDevice>(choice)) << c.name;
      EXPECT_EQ(std::get<ListedDevice>(choice).serial, c.chosenOrMessagePart) << c.name;
    } else {
      ASSERT_TRUE(std::holds_alternative<ChoiceError>(choice)) << c.name;
      EXPECT_EQ(std::get<ChoiceError>(choice).exitCode, c.exitCode) << c.name;
      EXPECT_NE(std::get<ChoiceError>(choice).message.find(c.chosenOrMessagePart),
                std::string::npos)
          << c.name << ": " << std::get<ChoiceError>(choice).message;
    }
  }
}

struct UeventCase {
  const char* name;
  const char* text;
  std::optional<HidrawIdentity> expected;
};

// HID_ID is bus, vendor and product in hexadecimal, the last two with eight digits although an ID
// has 16 bits: 00001209 gives 0x1209, while 00112233 does not fit and refuses the text instead of
// being cut to 0x2233. A missing HID_UNIQ only leaves the serial empty; a missing or malformed
// HID_ID gives no identity at all.
TEST(HidUevent, IdsAndSerialFromTheKernelsText) {
  const UeventCase cases[] = {
      {"family device",
       "DRIVER=hid-generic\nHID_ID=0003:00001209:00007308\nHID_NAME=QTX QTX-7308 GPSDO\n"
       "HID_PHYS=usb-0000:00:14.0-2/input0\nHID_UNIQ=QTX8A10473\nMODALIAS=hid:b0003\n",
       HidrawIdentity{0x1209, 0x7308, "QTX8A10473"}},
      {"no serial", "HID_ID=0003:0000046D:0000C52B\n", HidrawIdentity{0x046D, 0xC52B, ""}},
      {"no HID_ID", "HID_UNIQ=X\n", std::nullopt},
      {"vendor too wide", "HID_ID=0003:00112233:00007308\n", std::nullopt},
      {"not hexadecimal", "HID_ID=0003:0000XYZW:00007308\n", std::nullopt},
      {"missing field", "HID_ID=0003:00001209\n", std::nullopt},
      {"empty", "", std::nullopt},
  };
  for (const UeventCase& c : cases) {
    const auto identity = ParseHidUevent(c.text);
    // Once both sides agree on having a value, skipping on identity alone is enough before
    // expected is dereferenced.
    ASSERT_EQ(identity.has_value(), c.expected.has_value()) << c.name;
    if (!identity) continue;
    EXPECT_EQ(identity->vendorId, c.expected->vendorId) << c.name;
    EXPECT_EQ(identity->productId, c.expected->productId) << c.name;
    EXPECT_EQ(identity->serial, c.expected->serial) << c.name;
  }
}

}  // namespace
}  // namespace qtx::ctl::testing
