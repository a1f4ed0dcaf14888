// The gadget's descriptors, control-request answers and record lines, checked on the host without USB.
#include <gtest/gtest.h>

#include <vector>

#include "ffs_descriptors.h"
#include "gadget_device.h"
#include "hid_control.h"
#include "device/family_report_descriptor.h"

namespace qtx::gadget {
namespace {

using Bytes = std::vector<uint8_t>;

// Answers get-feature with a counting pattern and keeps what set-feature brought.
class FakeReports final : public FeatureReports {
 public:
  bool GetFeature(std::span<uint8_t> report) override {
    // Byte 0 is the report ID, and only ID 0 is answered. Each later byte holds its own index, so
    // a shift by one shows up in the values.
    if (report[0] != 0) return false;
    for (std::size_t i = 1; i < report.size(); ++i) report[i] = static_cast<uint8_t>(i);
    return true;
  }
  void SetFeature(std::span<const uint8_t> report) override { sets.emplace_back(report.begin(), report.end()); }
  // One entry per call, in call order, copied out of the caller's span so that a test can compare
  // it after the call returns.
  std::vector<Bytes> sets;
};

class HidControlTest : public ::testing::Test {
 protected:
  FakeReports device;
  // Declared after device, since members are built in order and control is given device.
  HidControl control{family::kReportDescriptor, family::kReportDataBytes, device};
};

TEST(FfsDescriptors, InterfaceHidAndInterruptEndpointAtFullSpeed) {
  const Bytes blob = FunctionFsDescriptors(family::kReportDescriptor.size());
  // Multi-byte fields are little-endian. The report descriptor's length takes two bytes, and the
  // high one is written as 0, so this expectation holds only for a descriptor shorter than 256
  // bytes.
  const Bytes expected = {
      0x03, 0, 0, 0,  // v2 magic
      0x29, 0, 0, 0,  // 16 + 9 + 9 + 7 bytes
      0x01, 0, 0, 0,  // full-speed descriptors only
      0x03, 0, 0, 0,  // three of them
      9, 0x04, 0, 0, 1, 0x03, 0, 0, 0,
      9, 0x21, 0x11, 0x01, 0, 1, 0x22, static_cast<uint8_t>(family::kReportDescriptor.size()), 0,
      7, 0x05, 0x81, 0x03, 64, 0, 1,
  };
  EXPECT_EQ(blob, expected);
  EXPECT_EQ(FunctionFsStrings(), (Bytes{2, 0, 0, 0, 16, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
}

TEST_F(HidControlTest, ReportDescriptorIsSentCutToTheAskedLength) {
  // The value 0x2200 asks for descriptor type 0x22, index 0. The length 0x1000 is the host's upper
  // limit, not a size to pad to; the 9 below cuts the answer short.
  ControlAnswer a = control.OnSetup({0x81, 0x06, 0x2200, 0, 0x1000});
  ASSERT_EQ(a.kind, ControlAnswer::Kind::Send);
  EXPECT_EQ(a.data, Bytes(family::kReportDescriptor.begin(), family::kReportDescriptor.end()));
  a = control.OnSetup({0x81, 0x06, 0x2200, 0, 9});
  EXPECT_EQ(a.data.size(), 9u);
}

TEST_F(HidControlTest, SetIdleIsAcknowledged) {
  const ControlAnswer a = control.OnSetup({0x21, 0x0A, 0x0000, 0, 0});
  EXPECT_EQ(a.kind, ControlAnswer::Kind::Acknowledge);
}

TEST_F(HidControlTest, GetFeatureSendsTheDataBytesWithoutTheReportId) {
  const ControlAnswer a = control.OnSetup({0xA1, 0x01, 0x0300, 0, 64});
  ASSERT_EQ(a.kind, ControlAnswer::Kind::Send);
  ASSERT_EQ(a.data.size(), 64u);
  // The fake fills index 0 with no pattern, so the data starts at 1 and ends at 64. An answer that
  // kept the ID would start with 0.
  EXPECT_EQ(a.data.front(), 1);
  EXPECT_EQ(a.data.back(), 64);
}

TEST_F(HidControlTest, SetFeatureReachesTheDeviceInTheHostsLayout) {
  // A set-feature takes two steps: the setup is answered with Receive, then the data arrives
  // together with the same request. The ID is put back in front, so data[0] lands in expected[1]
  // and 64 bytes become 65.
  const SetupRequest request{0x21, 0x09, 0x0300, 0, 64};
  ASSERT_EQ(control.OnSetup(request).kind, ControlAnswer::Kind::Receive);
  Bytes data(64, 0);
  data[0] = 0x0B;
  data[1] = 0x01;
  control.OnReceived(request, data);
  ASSERT_EQ(device.sets.size(), 1u);
  Bytes expected(65, 0);
  expected[1] = 0x0B;
  expected[2] = 0x01;
  EXPECT_EQ(device.sets[0], expected);
}

TEST_F(HidControlTest, OtherRequestsStall) {
  EXPECT_EQ(control.OnSetup({0xA1, 0x01, 0x0100, 0, 64}).kind, ControlAnswer::Kind::Stall);  // input
  EXPECT_EQ(control.OnSetup({0x21, 0x09, 0x0200, 0, 64}).kind, ControlAnswer::Kind::Stall);  // output
  // Differs from the accepted get-feature only in the low byte of the value, the report ID.
  EXPECT_EQ(control.OnSetup({0xA1, 0x01, 0x0305, 0, 64}).kind, ControlAnswer::Kind::Stall);  // ID 5
  EXPECT_EQ(control.OnSetup({0xC1, 0x01, 0, 0, 8}).kind, ControlAnswer::Kind::Stall);        // vendor
}

TEST(RecordLine, HexBytesReportIdFirst) {
  // Two upper-case digits per byte, zero-padded, with no space before the newline.
  EXPECT_EQ(RecordLine(Bytes{0x00, 0x0B, 0xA1}), "00 0B A1\n");
}

}  // namespace
}  // namespace qtx::gadget
