// The generated udev rule grants access to exactly the devices the program looks for.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "device/device_family.h"

namespace {

using IdPair = std::pair<uint16_t, uint16_t>;

const std::string kRulePath = QTX_UDEV_RULE_PATH;

std::vector<std::string> RuleLines() {
  std::ifstream file(kRulePath);
  std::vector<std::string> lines;
  for (std::string line; std::getline(file, line);) {
    if (line.empty() || line.front() == '#') continue;
    lines.push_back(line);
  }
  return lines;
}

std::string Hex4(uint16_t value) {
  char text[5];
  std::snprintf(text, sizeof text, "%04x", value);
  return text;
}

TEST(UdevRule, EveryLineTagsOneHidrawDeviceForTheSeatUserAndTheReceiverService) {
  const std::regex pattern(
      R"re(SUBSYSTEM=="hidraw", ATTRS\{idVendor\}=="[0-9a-f]{4}", ATTRS\{idProduct\}=="[0-9a-f]{4}", TAG\+="uaccess", )re"
      R"re(GROUP="qtx-gpsdo", MODE="0660", TAG\+="systemd", ENV\{SYSTEMD_WANTS\}\+="qtx-gpsdo-serve@\$attr\{serial\}\.service")re");
  const std::vector<std::string> lines = RuleLines();
  ASSERT_FALSE(lines.empty()) << kRulePath;
  for (const std::string& line : lines) {
    EXPECT_TRUE(std::regex_match(line, pattern)) << line;
  }
}

TEST(UdevRule, MatchesTheFamilyTheProgramLooksFor) {
  const std::regex ids(R"re(idVendor\}=="([0-9a-f]{4})".*idProduct\}=="([0-9a-f]{4})")re");
  std::multiset<IdPair> inRule;
  for (const std::string& line : RuleLines()) {
    std::smatch match;
    ASSERT_TRUE(std::regex_search(line, match, ids)) << line;
    const IdPair pair{static_cast<uint16_t>(std::stoul(match[1], nullptr, 16)),
                      static_cast<uint16_t>(std::stoul(match[2], nullptr, 16))};
    EXPECT_TRUE(qtx::family::BelongsToFamily(pair.first, pair.second)) << line;
    inRule.insert(pair);
  }
  std::multiset<IdPair> inCode;
  for (uint16_t product : qtx::family::kProductIds) inCode.insert({qtx::family::kVendorId, product});
  EXPECT_EQ(inRule, inCode);
}

TEST(UdevRule, WritesTheIdsAsUdevPrintsThem) {
  std::ifstream file(kRulePath);
  const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("ATTRS{idVendor}==\"" + Hex4(qtx::family::kVendorId) + "\""),
            std::string::npos);
  for (uint16_t product : qtx::family::kProductIds) {
    EXPECT_NE(text.find("ATTRS{idProduct}==\"" + Hex4(product) + "\""), std::string::npos)
        << Hex4(product);
  }
}

// systemd applies uaccess tags in 73-seat-late.rules; a rule sorted after it tags too late.
TEST(UdevRule, SortsBeforeTheSeatRules) {
  const std::string name = std::filesystem::path(kRulePath).filename().string();
  ASSERT_GE(name.size(), 3u);
  ASSERT_TRUE(std::isdigit(static_cast<unsigned char>(name[0])) &&
              std::isdigit(static_cast<unsigned char>(name[1])) && name[2] == '-')
      << name;
  EXPECT_LT(std::stoi(name.substr(0, 2)), 73) << name;
  EXPECT_EQ(std::filesystem::path(kRulePath).extension(), ".rules");
}

}  // namespace
