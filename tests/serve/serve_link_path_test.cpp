// Where the links go, and serial numbers that must not lead them elsewhere.
#include "serve_link_path.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <vector>

namespace qtx::ctl {
namespace {

// Table-driven checks of how a serial number, the environment and an optional --pty path become
// the path of a device's link. Each parameter table pairs an input with the exact string expected,
// and its name field becomes the name of the test case. DefaultLinkFolder reads its variables
// through a lookup over a map, so the environment of the test process plays no part.
// SerialFileName is checked case by case, then over one list of serials whose names must all
// differ. The LinkPathFor tests join the folder with that escaped name.
struct FolderCase {
  const char* name;
  std::map<std::string, std::string> environment;
  const char* folder;
};

class DefaultLinkFolderTest : public ::testing::TestWithParam<FolderCase> {};

TEST_P(DefaultLinkFolderTest, Chooses) {
  const auto& environment = GetParam().environment;
  // An absent name gives nullopt and not an empty string, so the case with an empty map reaches
  // the fallback for variables that are not set.
  const EnvironmentLookup lookup = [&environment](const char* name) -> std::optional<std::string> {
    const auto it = environment.find(name);
    if (it == environment.end()) return std::nullopt;
    return it->second;
  };
  EXPECT_EQ(DefaultLinkFolder(lookup), GetParam().folder);
}

// RUNTIME_DIRECTORY wins over XDG_RUNTIME_DIR and is used as it stands, up to the first colon if
// it lists several folders. The session folder gets /qtx-gpsdo appended, because other programs
// share it.
INSTANTIATE_TEST_SUITE_P(
    Cases, DefaultLinkFolderTest,
    ::testing::Values(
        FolderCase{"service", {{"RUNTIME_DIRECTORY", "/run/qtx-gpsdo"}, {"XDG_RUNTIME_DIR", "/run/user/1000"}}, "/run/qtx-gpsdo"},
        FolderCase{"service_with_several", {{"RUNTIME_DIRECTORY", "/run/qtx-gpsdo:/run/other"}}, "/run/qtx-gpsdo"},
        FolderCase{"user_session", {{"XDG_RUNTIME_DIR", "/run/user/1000"}}, "/run/user/1000/qtx-gpsdo"},
        FolderCase{"neither", {}, "/run/qtx-gpsdo"}),
    [](const auto& info) { return std::string(info.param.name); });

struct NameCase {
  const char* name;
  std::string serial;
  std::string fileName;
};

class SerialFileNameTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(SerialFileNameTest, StaysInsideTheFolder) { EXPECT_EQ(SerialFileName(GetParam().serial), GetParam().fileName); }

// A slash, a space or a control byte becomes \x and two hex digits, and so does a dot or dash in
// first place: ".." gives "\x2e.". The backslash is escaped too, or the literal text QTX\x2f1
// would get the name of QTX/1.
INSTANTIATE_TEST_SUITE_P(
    Cases, SerialFileNameTest,
    ::testing::Values(NameCase{"plain", "QTX8A10473", "QTX8A10473"},
                      NameCase{"kept_punctuation", "QTX-8A.10_473", "QTX-8A.10_473"},
                      NameCase{"slash", "QTX/1", "QTX\\x2f1"},
                      NameCase{"underscore", "QTX_1", "QTX_1"},
                      NameCase{"backslash", "QTX\\x2f1", "QTX\\x5cx2f1"},
                      NameCase{"slashes", "../../etc/passwd", "\\x2e.\\x2f..\\x2fetc\\x2fpasswd"},
                      NameCase{"dot_dot", "..", "\\x2e."},
                      NameCase{"dot", ".", "\\x2e"},
                      NameCase{"option_like", "-x", "\\x2dx"},
                      NameCase{"simulate_option", "--simulate", "\\x2d-simulate"},
                      NameCase{"empty", "", "\\x"},
                      NameCase{"lock_folder_name", "locks", "\\x6cocks"},
                      NameCase{"spaces_and_controls", "A B\n\x01\x1b", "A\\x20B\\x0a\\x01\\x1b"},
                      NameCase{"utf8", "\xC3\xA9", "\\xc3\\xa9"}),
    [](const auto& info) { return std::string(info.param.name); });

// Hostile serials, each different from the others: their names differ too, are one file name
// within the length a file system takes, and never lead out of the folder.
TEST(SerialFileNameTest, HostileSerialsNeverShareAName) {
  // The one-byte string needs the count constructor, since a "\0" literal would convert to an
  // empty string. The long serials share their first 127 or 300 characters, so merely cutting
  // names short would make some of them equal.
  const std::vector<std::string> serials{
      "QTX/1", "QTX_1", "QTX\\x2f1", "QTX-1", "QTX.1", "..", ".", "...", "-x", "x-", "--simulate",
      "", "\\x", "\\", "locks", "\\x6cocks", "locks.lock", "A B", "A\tB", "A\nB", "\x7f", "\x1b[2J",
      "\xC3\xA9", "\xE2\x80\xAE", "\xFF", std::string(1, '\0'), std::string(300, 'A'),
      std::string(300, 'A') + "B", std::string(127, 'A') + "/" + std::string(200, 'B'),
      std::string(127, 'A') + "_" + std::string(200, 'B'), std::string(400, '/')};
  std::set<std::string> names;
  for (const std::string& serial : serials) {
    const std::string name = SerialFileName(serial);
    EXPECT_TRUE(names.insert(name).second) << "shared name " << name;
    EXPECT_FALSE(name.empty());
    EXPECT_NE(name, ".");
    EXPECT_NE(name, "..");
    EXPECT_NE(name, "locks");
    EXPECT_NE(name.front(), '-');
    EXPECT_NE(name.front(), '.');
    EXPECT_EQ(name.find('/'), std::string::npos) << name;
    EXPECT_EQ(name.find('\0'), std::string::npos);
    // With the five characters of .lock added, a name may have at most 250.
    EXPECT_LE(name.size() + std::string(".lock").size(), 255u) << name;
    for (char c : name) EXPECT_TRUE(c > 0x20 && c < 0x7f) << "byte " << int(c) << " in " << name;
  }
}

TEST(LinkPathForTest, OneDeviceTakesThePtyPathAsTheLink) {
  EXPECT_EQ(LinkPathFor("QTX8A10473", std::string("/tmp/gps0"), true, "/run/qtx-gpsdo"), "/tmp/gps0");
}

TEST(LinkPathForTest, EveryDeviceGetsALinkInThePtyFolder) {
  EXPECT_EQ(LinkPathFor("QTX8A10473", std::string("/tmp/gps"), false, "/run/qtx-gpsdo"),
            "/tmp/gps/QTX8A10473");
}

TEST(LinkPathForTest, WithoutPtyTheDefaultFolderHoldsTheLinks) {
  // The escaped slash keeps the link directly in the folder instead of in a subfolder a.
  EXPECT_EQ(LinkPathFor("a/b", std::nullopt, true, "/run/qtx-gpsdo"), "/run/qtx-gpsdo/a\\x2fb");
  EXPECT_EQ(LinkPathFor("a/b", std::nullopt, false, "/run/qtx-gpsdo"), "/run/qtx-gpsdo/a\\x2fb");
}

}  // namespace
}  // namespace qtx::ctl
