// Report lengths and top-level usage read from literal report descriptors.
#include "report_descriptor.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "device/family_report_descriptor.h"

namespace qtx {
namespace {

using Bytes = std::vector<uint8_t>;

// Boot keyboard of the HID class definition, appendix B.1.
const Bytes kBootKeyboard = {
    0x05, 0x01, 0x09, 0x06, 0xA1, 0x01,              // Generic Desktop, Keyboard, Application
    0x05, 0x07, 0x19, 0xE0, 0x29, 0xE7, 0x15, 0x00,  // modifier keys
    0x25, 0x01, 0x75, 0x01, 0x95, 0x08, 0x81, 0x02,  //   8 x 1 bit input
    0x95, 0x01, 0x75, 0x08, 0x81, 0x01,              //   reserved byte
    0x95, 0x05, 0x75, 0x01, 0x05, 0x08, 0x19, 0x01,  // LEDs
    0x29, 0x05, 0x91, 0x02,                          //   5 x 1 bit output
    0x95, 0x01, 0x75, 0x03, 0x91, 0x01,              //   3 bit padding
    0x95, 0x06, 0x75, 0x08, 0x15, 0x00, 0x25, 0x65,  // key array
    0x05, 0x07, 0x19, 0x00, 0x29, 0x65, 0x81, 0x00,  //   6 x 8 bit input
    0xC0,
};

// Boot mouse of the HID class definition, appendix B.2.
const Bytes kBootMouse = {
    0x05, 0x01, 0x09, 0x02, 0xA1, 0x01,              // Generic Desktop, Mouse, Application
    0x09, 0x01, 0xA1, 0x00,                          //   Pointer, Physical
    0x05, 0x09, 0x19, 0x01, 0x29, 0x03, 0x15, 0x00,  //     buttons
    0x25, 0x01, 0x95, 0x03, 0x75, 0x01, 0x81, 0x02,  //     3 x 1 bit
    0x95, 0x01, 0x75, 0x05, 0x81, 0x01,              //     5 bit padding
    0x05, 0x01, 0x09, 0x30, 0x09, 0x31, 0x15, 0x81,  //     X, Y
    0x25, 0x7F, 0x75, 0x08, 0x95, 0x02, 0x81, 0x06,  //     2 x 8 bit relative
    0xC0, 0xC0,
};

// Vendor page, no report IDs, 64-byte input and feature reports in one application collection.
Bytes VendorDescriptor(uint8_t inputCount, uint8_t featureCount) {
  return {0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01, 0x75, 0x08, 0x95, inputCount,
          0x09, 0x01, 0x81, 0x02, 0x95, featureCount, 0x09, 0x01, 0xB1, 0x02, 0xC0};
}

Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

TEST(ReportDescriptorTest, VendorDescriptorWithoutReportIdsCountsTheIdByte) {
  const auto summary = ParseReportDescriptor(VendorDescriptor(64, 64));
  ASSERT_TRUE(summary.has_value());
  EXPECT_EQ(summary->lengths, (ReportLengths{65, 0, 65}));
  EXPECT_EQ(summary->usagePage, 0xFF00);
  EXPECT_EQ(summary->usage, 0x01);
  EXPECT_FALSE(summary->usesReportIds);
}

TEST(ReportDescriptorTest, FamilyDescriptorGivesTheWindowsLengths) {
  const auto summary = ParseReportDescriptor(family::kReportDescriptor);
  ASSERT_TRUE(summary.has_value());
  EXPECT_EQ(summary->lengths, (ReportLengths{65, 0, 65}));
  EXPECT_EQ(summary->lengths.input, family::kReportDataBytes + 1);
  EXPECT_EQ(summary->usagePage, family::kReportUsagePage);
  EXPECT_EQ(summary->usage, family::kReportUsage);
  EXPECT_FALSE(summary->usesReportIds);
  EXPECT_EQ(summary->collectionCount, 1);
}

TEST(ReportDescriptorTest, BootKeyboard) {
  const auto summary = ParseReportDescriptor(kBootKeyboard);
  ASSERT_TRUE(summary.has_value());
  EXPECT_EQ(summary->lengths, (ReportLengths{9, 2, 0}));
  EXPECT_EQ(summary->usagePage, 0x01);
  EXPECT_EQ(summary->usage, 0x06);
}

TEST(ReportDescriptorTest, BootMouseWithNestedCollection) {
  const auto summary = ParseReportDescriptor(kBootMouse);
  ASSERT_TRUE(summary.has_value());
  EXPECT_EQ(summary->lengths, (ReportLengths{4, 0, 0}));
  EXPECT_EQ(summary->usagePage, 0x01);
  EXPECT_EQ(summary->usage, 0x02);  // the application's usage, not the nested Pointer
  EXPECT_EQ(summary->collectionCount, 2);
}

TEST(ReportDescriptorTest, SeveralReportIdsTakeTheLargestReportPerType) {
  const Bytes descriptor = {
      0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01, 0x75, 0x08,
      0x85, 0x01, 0x95, 0x08, 0x81, 0x02,  // ID 1: input 8 bytes
      0x95, 0x04, 0xB1, 0x02,              //       feature 4 bytes
      0x85, 0x02, 0x95, 0x0F, 0x81, 0x02,  // ID 2: input 15 bytes ...
      0x75, 0x01, 0x95, 0x03, 0x81, 0x02,  //       ... and 3 bits: 16 bytes
      0x75, 0x08, 0x85, 0x03, 0x95, 0x20, 0xB1, 0x02,  // ID 3: feature 32 bytes
      0x85, 0x04, 0x95, 0x02, 0x91, 0x02,  // ID 4: output 2 bytes
      0x85, 0x01, 0x95, 0x0A, 0x81, 0x02,  // ID 1 again: input 8 + 10 = 18 bytes
      0xC0,
  };
  const auto summary = ParseReportDescriptor(descriptor);
  ASSERT_TRUE(summary.has_value());
  EXPECT_EQ(summary->lengths, (ReportLengths{19, 3, 33}));
  EXPECT_TRUE(summary->usesReportIds);
}

TEST(ReportDescriptorTest, BitsAreSummedBeforeRoundingUpToBytes) {
  struct Case {
    std::string name;
    Bytes descriptor;
    uint16_t input;
  };
  const std::vector<Case> cases = {
      {"three bits", {0x75, 0x01, 0x95, 0x03, 0x81, 0x02}, 2},
      {"nine bits", {0x75, 0x01, 0x95, 0x09, 0x81, 0x02}, 3},
      {"two items of four bits share a byte",
       {0x75, 0x04, 0x95, 0x01, 0x81, 0x02, 0x81, 0x02}, 2},
      {"twelve-bit values", {0x75, 0x0C, 0x95, 0x03, 0x81, 0x02}, 6},
  };
  for (const Case& c : cases) {
    const auto lengths = ParseReportLengths(c.descriptor);
    ASSERT_TRUE(lengths.has_value()) << c.name;
    EXPECT_EQ(lengths->input, c.input) << c.name;
  }
}

TEST(ReportDescriptorTest, PushAndPopRestoreSizeCountAndReportId) {
  const Bytes descriptor = {
      0xA1, 0x01, 0x75, 0x08, 0x95, 0x04, 0x85, 0x01,
      0xA4,                                // Push: size 8, count 4, ID 1
      0x75, 0x10, 0x95, 0x0A, 0x85, 0x02,  //   size 16, count 10, ID 2
      0x81, 0x02,                          //   ID 2 input: 20 bytes
      0xB4,                                // Pop
      0x81, 0x02,                          // ID 1 input: 4 bytes
      0xB1, 0x02,                          // ID 1 feature: 4 bytes
      0xC0,
  };
  const auto lengths = ParseReportLengths(descriptor);
  ASSERT_TRUE(lengths.has_value());
  EXPECT_EQ(*lengths, (ReportLengths{21, 0, 5}));
}

TEST(ReportDescriptorTest, LongItemsAreSkippedWhole) {
  // The long item's data bytes would read as Report Count 255 and an Input item.
  const Bytes longItem = {0xFE, 0x03, 0x10, 0x95, 0xFF, 0x81};
  const auto lengths = ParseReportLengths(Concat({
      {0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01, 0x75, 0x08, 0x95, 0x40},
      longItem,
      {0x81, 0x02, 0xC0},
  }));
  ASSERT_TRUE(lengths.has_value());
  EXPECT_EQ(*lengths, (ReportLengths{65, 0, 0}));
}

TEST(ReportDescriptorTest, FourByteUsageCarriesItsOwnPage) {
  const Bytes descriptor = {0x05, 0x01, 0x0B, 0x34, 0x12, 0x00, 0xFF, 0xA1, 0x01, 0xC0};
  const auto summary = ParseReportDescriptor(descriptor);
  ASSERT_TRUE(summary.has_value());
  EXPECT_EQ(summary->usagePage, 0xFF00);
  EXPECT_EQ(summary->usage, 0x1234);
}

TEST(ReportDescriptorTest, UsageBeforeItsPageStillGetsThePage) {
  const Bytes descriptor = {0x09, 0x05, 0x05, 0x0C, 0xA1, 0x01, 0xC0};
  const auto summary = ParseReportDescriptor(descriptor);
  ASSERT_TRUE(summary.has_value());
  EXPECT_EQ(summary->usagePage, 0x0C);
  EXPECT_EQ(summary->usage, 0x05);
}

TEST(ReportDescriptorTest, EmptyDescriptorHasNoReports) {
  const auto summary = ParseReportDescriptor({});
  ASSERT_TRUE(summary.has_value());
  EXPECT_EQ(summary->lengths, (ReportLengths{0, 0, 0}));
}

TEST(ReportDescriptorTest, DescriptorsTheDriverRefuses) {
  struct Case {
    std::string name;
    Bytes descriptor;
  };
  Bytes tooDeep;
  for (int i = 0; i < 17; ++i) tooDeep.push_back(0xA4);
  const std::vector<Case> cases = {
      {"item data cut off", {0x75, 0x08, 0x96, 0x40}},
      {"four-byte item cut off", {0x97, 0x40, 0x00, 0x00}},
      {"long item header cut off", {0xFE, 0x05}},
      {"long item data cut off", {0xFE, 0x05, 0x10, 0x01, 0x02}},
      {"pop without push", {0xB4}},
      {"push nested too deep", tooDeep},
      {"end collection without collection", {0xC0}},
      {"collection left open", {0xA1, 0x01, 0x81, 0x02}},
      {"report id 0", {0x85, 0x00}},
      {"report id above 255", {0x86, 0x00, 0x01}},
      {"report of 65535 bytes", {0x75, 0x08, 0x96, 0xFF, 0xFF, 0x81, 0x02}},
      {"huge size times huge count",
       {0x77, 0xFF, 0xFF, 0xFF, 0xFF, 0x97, 0xFF, 0xFF, 0xFF, 0xFF, 0x81, 0x02}},
      {"huge reports summed",
       {0x77, 0xFF, 0xFF, 0xFF, 0xFF, 0x97, 0xFF, 0xFF, 0xFF, 0xFF, 0x81, 0x02, 0x81, 0x02,
        0x81, 0x02}},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(ParseReportDescriptor(c.descriptor).has_value()) << c.name;
  }
}

TEST(ReportDescriptorTest, LongestReportThatFitsSixteenBits) {
  // 65534 data bytes plus the ID byte is the largest length the record can hold.
  const auto lengths = ParseReportLengths(Bytes{0x75, 0x08, 0x96, 0xFE, 0xFF, 0xB1, 0x02});
  ASSERT_TRUE(lengths.has_value());
  EXPECT_EQ(lengths->feature, 65535);
}

TEST(ReportDescriptorTest, EveryCutOfARealDescriptorIsHandled) {
  for (std::size_t size = 0; size <= kBootKeyboard.size(); ++size) {
    const std::span<const uint8_t> cut(kBootKeyboard.data(), size);
    const auto summary = ParseReportDescriptor(cut);
    // Whole items before the collection opens, or the whole descriptor; every other cut is
    // either inside an item or leaves the collection open.
    const bool expected = size == 0 || size == 2 || size == 4 || size == kBootKeyboard.size();
    EXPECT_EQ(summary.has_value(), expected) << size;
  }
}

// Meant for the sanitizer build: any bytes parse without reading past the descriptor.
TEST(ReportDescriptorTest, SurvivesArbitraryBytes) {
  uint32_t state = 12345;
  const auto next = [&state] {
    state = state * 1103515245u + 12345u;
    return static_cast<uint8_t>(state >> 16);
  };
  int accepted = 0;
  for (int round = 0; round < 20000; ++round) {
    Bytes bytes(next() % 64);
    for (uint8_t& b : bytes) b = next();
    if (ParseReportDescriptor(bytes)) ++accepted;
  }
  EXPECT_GT(accepted, 0);  // the inputs reach the length computation, not only the refusals
}

}  // namespace
}  // namespace qtx
