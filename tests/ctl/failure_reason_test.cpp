// The command line passes on the backend's reason when a HID call fails: the simulated device's
// injected faults, seen through a platform that words its failures as a backend does.
#include <gtest/gtest.h>

#include <string>

#include "ctl_run.h"
#include "exit_codes.h"
#include "forwarding_hid_platform.h"
#include "device/device_family.h"

namespace qtx::ctl::testing {
namespace {

// Keeps a reason for each failed call, "<call>: refused by the device", and no errno record
// of failed opens; from the second open on, the device's opens fail.
class ReasonGivingPlatform final : public sim::ForwardingHidPlatform {
 public:
  // The device must be one on the given bus, or the fault set in Open would not touch the calls
  // forwarded there. Both are used by reference and must outlive this object.
  ReasonGivingPlatform(sim::SimBus& bus, sim::SimDevice& device)
      : ForwardingHidPlatform(bus), device_(device) {}

  // Set before the command runs; while it is false, opens are not counted.
  bool failLaterOpens = false;

  std::vector<OpenFailure> OpenFailures() const override { return {}; }
  // Speaks of the latest noted call only, and is empty when that call succeeded.
  std::string LastFailure() const override { return failure_; }
  Handle Open(const std::string& path, bool overlapped) override {
    // The fault is set before the call is forwarded, so the second open itself already fails. The
    // first, made for the listing, goes through. Nothing here clears the fault, so a third open
    // would fail as well.
    if (failLaterOpens && ++opens_ == 2) device_.Faults().openFails = true;
    const Handle handle = ForwardingHidPlatform::Open(path, overlapped);
    Note(handle != kClosedHandle, "open");
    return handle;
  }
  bool GetCapabilities(Handle h, HidCapabilities& c) override {
    // The forwarded call runs first, as an argument, and Note then records its result and hands it
    // back unchanged.
    return Note(ForwardingHidPlatform::GetCapabilities(h, c), "report descriptor");
  }
  bool GetFeature(Handle h, std::span<uint8_t> b) override {
    return Note(ForwardingHidPlatform::GetFeature(h, b), "get feature");
  }
  bool SetFeature(Handle h, std::span<const uint8_t> r) override {
    return Note(ForwardingHidPlatform::SetFeature(h, r), "set feature");
  }

 private:
  // A success clears the reason, so an old failure is never given as the cause of a later one. A
  // failed get feature leaves "get feature: refused by the device".
  bool Note(bool ok, const std::string& call) {
    failure_ = ok ? std::string() : call + ": refused by the device";
    return ok;
  }

  sim::SimDevice& device_;
  int opens_ = 0;
  std::string failure_;
};

// The fault is a plain function pointer, so the lambdas in the table cannot capture anything. The
// err text is the complete error output.
struct ReasonCase {
  const char* name;
  void (*fault)(sim::DeviceFaults&);
  bool failLaterOpens;
  QStringList arguments;
  std::string err;
};

TEST(FailureReason, EveryFailedHidCallOfACommandSaysTheBackendsReason) {
  const ReasonCase cases[] = {
      {"open after the listing", [](sim::DeviceFaults&) {}, true, {"show"},
       "qtx-gpsdoctl show: cannot open /dev/hidraw0: open: refused by the device\n"},
      {"report lengths", [](sim::DeviceFaults& f) { f.capabilitiesFail = true; }, false, {"show"},
       "qtx-gpsdoctl show: cannot read the report lengths of /dev/hidraw0: report descriptor: "
       "refused by the device\n"},
      {"configuration read", [](sim::DeviceFaults& f) { f.getFeatureFails = true; }, false,
       {"set", "fll=on"},
       "qtx-gpsdoctl set: the device did not return a configuration report this program knows: "
       "get feature: refused by the device; nothing was sent\n"},
      {"command", [](sim::DeviceFaults& f) { f.setFeatureFails = true; }, false, {"identify"},
       "qtx-gpsdoctl identify: the device did not take the command: set feature: refused by the "
       "device\n"},
  };
  // Each case gets its own runner, device and platform, so neither a fault nor the count of opens
  // carries over to the next.
  for (const ReasonCase& c : cases) {
    CtlRunner ctl;
    sim::SimDevice& device =
        ctl.Bus().AddDevice(sim::DeviceIdentity::ForModel(family::kProductId7308, u"QTX8A10473"));
    ReasonGivingPlatform platform(ctl.Bus(), device);
    platform.failLaterOpens = c.failLaterOpens;
    ctl.platform = &platform;
    // Sets the fault on the simulated device, so the failure comes from the bus and the platform
    // only words it. The open case sets nothing here, because a fault present from the start would
    // already hit the listing's open.
    c.fault(device.Faults());

    const CtlResult result = ctl.Run(c.arguments);

    EXPECT_EQ(result.exitCode, kExitDeviceError) << c.name;
    // Compares the whole text, which also fixes where the reason goes: after the command's own
    // message and, for set, before the closing words that nothing was sent.
    EXPECT_EQ(result.err, c.err) << c.name;
  }
}

}  // namespace
}  // namespace qtx::ctl::testing
