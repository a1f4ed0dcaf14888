// The GNSS systems' bits and the exclusion rule on literal masks.
#include "config/gnss_systems.h"

#include <cstdint>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

namespace qtx {
namespace {

// Checks the table against literals position by position. The bits are not consecutive: they run
// from 0x01 to 0x08 and then jump to 0x40.
TEST(GnssSystems, BitsAndNamesInTheOrderOfTheBoxes) {
  const uint8_t bits[] = {0x01, 0x02, 0x04, 0x08, 0x40};
  const std::string keys[] = {"gps", "sbas", "galileo", "beidou", "glonass"};
  const std::string names[] = {"GPS", "SBAS", "Galileo", "BeiDou", "GLONASS"};
  // The loop runs to the table's size, so a system added there needs an entry in all three arrays
  // above.
  for (std::size_t i = 0; i < kGnssSystems.size(); ++i) {
    EXPECT_EQ(kGnssSystems[i].bit, bits[i]) << i;
    EXPECT_EQ(kGnssSystems[i].key, keys[i]) << i;
    EXPECT_EQ(kGnssSystems[i].name, names[i]) << i;
  }
}

struct MaskCase {
  std::string name;
  uint8_t mask;
  // Judges just the five bits that have a box. 0xB1 therefore obeys, although its selection
  // differs: 0xB1 & 0x4F = 0x01.
  bool obeys;
  uint8_t selection;  // what the window ends with
};

// Makes a failing case print its name instead of the bytes of the struct.
void PrintTo(const MaskCase& c, std::ostream* os) { *os << c.name; }

class GnssRules : public ::testing::TestWithParam<MaskCase> {};

TEST_P(GnssRules, ObeyedOrMended) {
  EXPECT_EQ(GnssMaskObeysRules(GetParam().mask), GetParam().obeys);
  EXPECT_EQ(ApplyGnssExclusionRules(GetParam().mask), GetParam().selection);
}

// Where a primary system, BeiDou and GLONASS meet, BeiDou's 0x08 goes: 0x49 becomes 0x41. 0xFF
// first loses the bits without a box, giving 0x4F, and then 0x08, giving 0x47.
INSTANTIATE_TEST_SUITE_P(
    Masks, GnssRules,
    ::testing::Values(
        MaskCase{"GpsBeiDouGlonassKeepsGlonass", 0x49, false, 0x41},
        MaskCase{"AllFiveKeepsGlonass", 0x4F, false, 0x47},
        MaskCase{"GalileoBeiDouGlonassKeepsGlonass", 0x4C, false, 0x44},
        MaskCase{"SbasBeiDouGlonassKeepsGlonass", 0x4A, false, 0x42},
        MaskCase{"FactoryDefaultsStay", 0x47, true, 0x47},
        MaskCase{"GlonassWithBeiDouAloneStay", 0x48, true, 0x48},
        MaskCase{"GpsGlonassStay", 0x41, true, 0x41},
        MaskCase{"GpsBeiDouStay", 0x09, true, 0x09},
        MaskCase{"BeiDouAloneStays", 0x08, true, 0x08},
        MaskCase{"NothingStaysNothing", 0x00, true, 0x00},
        MaskCase{"BitsWithoutABoxAreDropped", 0xB1, true, 0x01},
        MaskCase{"EveryBitSet", 0xFF, false, 0x47}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace qtx
