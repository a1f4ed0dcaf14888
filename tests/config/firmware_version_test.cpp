// Firmware version and text from the HID release number, and the firmware gates.
#include "config/firmware_version.h"

#include <cstdint>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

namespace qtx {
namespace {

// Checks by table how a 16-bit release number splits into major, minor and text, when a firmware
// gate is passed, and how the three gate functions divide the releases. The first table covers the
// split alone and the second feeds hand-picked numbers to FirmwareAtLeast. The third chains both
// steps, so the gates get what the split really produces. Row names become test names, so within a
// table they must be unique and made of letters, digits and underscores.
struct VersionCase {
  std::string name;
  // The high byte is the major and the low byte the minor: 0x010A gives 1 and 10.
  uint16_t release;
  int16_t major;
  int16_t minor;
  // The major is written in decimal, the minor as two upper-case hex digits. Minor 16 (0x10)
  // therefore reads "1.10", and 0xFFFF reads "255.FF".
  std::string text;
};

// gtest finds this overload by argument-dependent lookup and prints the row's name in a failure
// instead of the struct's raw bytes.
void PrintTo(const VersionCase& c, std::ostream* os) { *os << c.name; }

class FirmwareVersionTest : public ::testing::TestWithParam<VersionCase> {};

TEST_P(FirmwareVersionTest, FromRelease) {
  const FirmwareVersion version = FirmwareVersionFromRelease(GetParam().release);
  EXPECT_EQ(version.major, GetParam().major);
  EXPECT_EQ(version.minor, GetParam().minor);
  EXPECT_EQ(version.text, GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Releases, FirmwareVersionTest,
    ::testing::Values(VersionCase{"OneEight", 0x0108, 1, 8, "1.08"},
                      VersionCase{"OneTenIsHexA", 0x010A, 1, 10, "1.0A"},
                      VersionCase{"MinorSixteenShowsAsTen", 0x0110, 1, 16, "1.10"},
                      VersionCase{"TwoZero", 0x0200, 2, 0, "2.00"},
                      VersionCase{"OneTwo", 0x0102, 1, 2, "1.02"},
                      VersionCase{"Zero", 0x0000, 0, 0, "0.00"},
                      VersionCase{"Largest", 0xFFFF, 255, 255, "255.FF"}),
    [](const auto& info) { return info.param.name; });

struct GateCase {
  std::string name;
  int16_t major;
  int16_t minor;
  // A minor number within major 1. Version 2.9 fails gate 3 although it is later, and so does 0.9.
  int16_t gate;
  bool passes;
};

void PrintTo(const GateCase& c, std::ostream* os) { *os << c.name; }

class FirmwareGateTest : public ::testing::TestWithParam<GateCase> {};

TEST_P(FirmwareGateTest, AtLeast) {
  EXPECT_EQ(FirmwareAtLeast(GetParam().major, GetParam().minor, GetParam().gate), GetParam().passes);
}

INSTANTIATE_TEST_SUITE_P(
    Gates, FirmwareGateTest,
    ::testing::Values(GateCase{"SameMinor", 1, 8, 8, true},
                      GateCase{"LowerMinor", 1, 7, 8, false},
                      GateCase{"TextOneTenPassesOneEight", 1, 16, 8, true},
                      GateCase{"OneTwoFailsOneThree", 1, 2, 3, false},
                      GateCase{"MajorTwoPassesNothing", 2, 0, 3, false},
                      GateCase{"MajorTwoHighMinor", 2, 9, 3, false},
                      GateCase{"MajorZeroPassesNothing", 0, 9, 3, false}),
    [](const auto& info) { return info.param.name; });

// Every firmware of a release number falls in exactly one of: refused (a later major), a 1.x
// before the gate, a 1.x at or past it, or major 0 (read, but passing no gate).
struct ReleaseGateCase {
  std::string name;
  uint16_t release;
  int16_t gate;
  // Depends on the major alone: 0 and 1 are supported, 2 and 255 are not.
  bool supported;
  // Not simply the opposite of atLeast: for 0x0009 and for the refused majors both are false, so
  // code must not derive one from the other.
  bool before;
  bool atLeast;
};

void PrintTo(const ReleaseGateCase& c, std::ostream* os) { *os << c.name; }

class ReleaseGateTest : public ::testing::TestWithParam<ReleaseGateCase> {};

TEST_P(ReleaseGateTest, SupportedBeforeAndAtLeast) {
  const ReleaseGateCase& c = GetParam();
  const FirmwareVersion version = FirmwareVersionFromRelease(c.release);
  EXPECT_EQ(FirmwareSupported(version.major), c.supported);
  EXPECT_EQ(FirmwareBefore(version.major, version.minor, c.gate), c.before);
  EXPECT_EQ(FirmwareAtLeast(version.major, version.minor, c.gate), c.atLeast);
}

// 0x0103 against gate 3 pins the boundary: a minor equal to the gate is already past it.
INSTANTIATE_TEST_SUITE_P(
    Releases, ReleaseGateTest,
    ::testing::Values(ReleaseGateCase{"OneZeroBeforeLowPower", 0x0100, 3, true, true, false},
                      ReleaseGateCase{"OneTwoBeforeLowPower", 0x0102, 3, true, true, false},
                      ReleaseGateCase{"OneThreeHasLowPower", 0x0103, 3, true, false, true},
                      ReleaseGateCase{"OneSixBeforeGnss", 0x0106, 7, true, true, false},
                      ReleaseGateCase{"TextOneTenIsPastOneEight", 0x0110, 8, true, false, true},
                      ReleaseGateCase{"ZeroNineIsReadButGated", 0x0009, 3, true, false, false},
                      ReleaseGateCase{"TwoZeroIsRefused", 0x0200, 3, false, false, false},
                      ReleaseGateCase{"LargestIsRefused", 0xFFFF, 8, false, false, false}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace qtx
