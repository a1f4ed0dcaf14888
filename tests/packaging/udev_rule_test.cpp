// The generated udev rule grants access to exactly the devices the program looks for.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <fnmatch.h>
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

// Checks the installed udev rule as plain text, without udev running. RuleLines drops blank and
// comment lines, and two strict patterns sort the rest into access lines and service lines.
// IdsOfLines turns each group into ID pairs, which are compared with the table the program itself
// uses. SerialStartsTheService replays the serial tests of the rule with fnmatch, and the last two
// tests look at the raw text and the file name. The path is fixed at build time; a file that can't
// be opened gives no lines, which the first test reports.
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
  // Four digits and the terminating zero fit exactly, as a uint16_t needs at most four. Short
  // values are padded: 0x1a8 becomes "01a8".
  char text[5];
  std::snprintf(text, sizeof text, "%04x", value);
  return text;
}

// Shared start of both kinds of line. Spacing, order and lower-case hex digits are literal, so a
// rule line that is merely laid out differently matches neither pattern.
const std::string kMatch =
    R"re(SUBSYSTEM=="hidraw", ATTRS\{idVendor\}=="[0-9a-f]{4}", ATTRS\{idProduct\}=="[0-9a-f]{4}", )re";
const std::regex kAccessLine(kMatch + R"re(TAG\+="uaccess", GROUP="qtx-gpsdo", MODE="0660")re");
// Without the regex escapes the two serial tests read "?*", at least one character, and
// "*[!0-9A-Za-z._-]*", some character outside the permitted set. The first must match and the
// second must not.
const std::regex kServiceLine(
    kMatch +
    R"re(ATTRS\{serial\}=="\?\*", ATTRS\{serial\}!="\*\[!0-9A-Za-z\._-\]\*", TAG\+="systemd", )re"
    R"re(ENV\{SYSTEMD_WANTS\}\+="qtx-gpsdo-serve@\$attr\{serial\}\.service")re");

TEST(UdevRule, EveryLineGivesAccessOrStartsTheReceiverServiceOfOneHidrawDevice) {
  const std::vector<std::string> lines = RuleLines();
  ASSERT_FALSE(lines.empty()) << kRulePath;
  for (const std::string& line : lines) {
    EXPECT_TRUE(std::regex_match(line, kAccessLine) || std::regex_match(line, kServiceLine)) << line;
  }
}

// The IDs of the lines that match pattern.
std::multiset<IdPair> IdsOfLines(const std::regex& pattern) {
  const std::regex ids(R"re(idVendor\}=="([0-9a-f]{4})".*idProduct\}=="([0-9a-f]{4})")re");
  std::multiset<IdPair> inRule;
  for (const std::string& line : RuleLines()) {
    if (!std::regex_match(line, pattern)) continue;
    std::smatch match;
    EXPECT_TRUE(std::regex_search(line, match, ids)) << line;
    // EXPECT_TRUE doesn't stop the function, and std::stoul would throw on the empty groups of a
    // failed search.
    if (match.empty()) continue;
    const IdPair pair{static_cast<uint16_t>(std::stoul(match[1], nullptr, 16)),
                      static_cast<uint16_t>(std::stoul(match[2], nullptr, 16))};
    EXPECT_TRUE(qtx::family::BelongsToFamily(pair.first, pair.second)) << line;
    // A multiset keeps repeated lines, so a doubled rule line shows up as a difference from the
    // code's table.
    inRule.insert(pair);
  }
  return inRule;
}

TEST(UdevRule, MatchesTheFamilyTheProgramLooksFor) {
  std::multiset<IdPair> inCode;
  // Every product is paired with the one vendor ID, so each product needs one access line and one
  // service line, no more and no fewer.
  for (uint16_t product : qtx::family::kProductIds) inCode.insert({qtx::family::kVendorId, product});
  EXPECT_EQ(IdsOfLines(kAccessLine), inCode) << "access";
  EXPECT_EQ(IdsOfLines(kServiceLine), inCode) << "service start";
}

// udev matches with fnmatch(3); a serial starts its service only when it passes both tests.
bool SerialStartsTheService(const std::string& serial) {
  const std::regex patterns(R"re(ATTRS\{serial\}=="([^"]*)", ATTRS\{serial\}!="([^"]*)")re");
  for (const std::string& line : RuleLines()) {
    std::smatch match;
    // Access lines have no serial test and are passed over; the first line that has both tests
    // decides.
    if (!std::regex_search(line, match, patterns)) continue;
    const std::string must = match[1];
    const std::string mustNot = match[2];
    // fnmatch returns 0 on a match. "a@b" matches "?*", but its '@' also matches the second
    // pattern, so the result is false; "" already fails the first.
    return fnmatch(must.c_str(), serial.c_str(), 0) == 0 &&
           fnmatch(mustNot.c_str(), serial.c_str(), 0) != 0;
  }
  ADD_FAILURE() << "no service line";
  return false;
}

TEST(UdevRule, OnlyASerialThatIsOneUnitNameStartsTheService) {
  EXPECT_TRUE(SerialStartsTheService("QTX8A10473"));
  EXPECT_TRUE(SerialStartsTheService("QTX-10B.209_81"));
  EXPECT_FALSE(SerialStartsTheService("")) << "no serial, no instance";
  EXPECT_FALSE(SerialStartsTheService("A.service ssh")) << "a space would want a second unit";
  EXPECT_FALSE(SerialStartsTheService("../x"));
  EXPECT_FALSE(SerialStartsTheService("a\\x2db"));
  EXPECT_FALSE(SerialStartsTheService("a@b"));
}

TEST(UdevRule, WritesTheIdsAsUdevPrintsThem) {
  std::ifstream file(kRulePath);
  const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  // udev compares attribute values as text, so padding and letter case count, not just the number.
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
  // The length is asserted first because the next check reads three characters by index.
  ASSERT_GE(name.size(), 3u);
  ASSERT_TRUE(std::isdigit(static_cast<unsigned char>(name[0])) &&
              std::isdigit(static_cast<unsigned char>(name[1])) && name[2] == '-')
      << name;
  EXPECT_LT(std::stoi(name.substr(0, 2)), 73) << name;
  EXPECT_EQ(std::filesystem::path(kRulePath).extension(), ".rules");
}

}  // namespace
