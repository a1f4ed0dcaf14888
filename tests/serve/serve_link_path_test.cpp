// Where the links go, and serial numbers that must not lead them elsewhere.
#include "ctl/serve_link_path.h"

#include <gtest/gtest.h>

#include <map>

namespace qtx::ctl {
namespace {

// One row is a whole environment: a name missing from the map counts as unset, so the "neither"
// row stands for a process with none of the variables.
struct FolderCase {
  const char* name;
  std::map<std::string, std::string> environment;
  const char* folder;
};

class DefaultLinkFolderTest : public ::testing::TestWithParam<FolderCase> {};

TEST_P(DefaultLinkFolderTest, Chooses) {
  const auto& environment = GetParam().environment;
  // Answers from the row's map instead of the real process environment, so the result does not
  // depend on the shell or service that runs the tests.
  const EnvironmentLookup lookup = [&environment](const char* name) -> std::optional<std::string> {
    const auto it = environment.find(name);
    if (it == environment.end()) return std::nullopt;
    return it->second;
  };
  EXPECT_EQ(DefaultLinkFolder(lookup), GetParam().folder);
}

// RUNTIME_DIRECTORY wins when both variables are set, and of its colon-separated entries the first
// is taken as it is. XDG_RUNTIME_DIR is shared by a user's programs, so "/qtx-gpsdo" is appended
// to it.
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

// Bytes other than letters, digits, '-', '.' and '_' become '_' one for one, so the two bytes C3
// A9 give "__". Slashes go but dots stay. "." and ".." would still name folders, so they get a
// leading '_', and an empty serial becomes "_" because a link needs a name.
INSTANTIATE_TEST_SUITE_P(
    Cases, SerialFileNameTest,
    ::testing::Values(NameCase{"plain", "QTX8A10473", "QTX8A10473"},
                      NameCase{"kept_punctuation", "QTX-8A.10_473", "QTX-8A.10_473"},
                      NameCase{"slashes", "../../etc/passwd", ".._.._etc_passwd"},
                      NameCase{"dot_dot", "..", "_.."},
                      NameCase{"dot", ".", "_."},
                      NameCase{"empty", "", "_"},
                      NameCase{"spaces_and_controls", "A B\n\x01", "A_B__"},
                      NameCase{"latin1_bytes", "\xC3\xA9", "__"}),
    [](const auto& info) { return std::string(info.param.name); });

// The serial takes no part here: the path given is the link itself.
TEST(LinkPathForTest, OneDeviceTakesThePtyPathAsTheLink) {
  EXPECT_EQ(LinkPathFor("QTX8A10473", std::string("/tmp/gps0"), true, "/run/qtx-gpsdo"), "/tmp/gps0");
}

TEST(LinkPathForTest, EveryDeviceGetsALinkInThePtyFolder) {
  EXPECT_EQ(LinkPathFor("QTX8A10473", std::string("/tmp/gps"), false, "/run/qtx-gpsdo"),
            "/tmp/gps/QTX8A10473");
}

// Without a pty path the one-device flag makes no difference, and the serial goes through the same
// replacement as in SerialFileName, so "a/b" cannot create a subfolder.
TEST(LinkPathForTest, WithoutPtyTheDefaultFolderHoldsTheLinks) {
  EXPECT_EQ(LinkPathFor("a/b", std::nullopt, true, "/run/qtx-gpsdo"), "/run/qtx-gpsdo/a_b");
  EXPECT_EQ(LinkPathFor("a/b", std::nullopt, false, "/run/qtx-gpsdo"), "/run/qtx-gpsdo/a_b");
}

}  // namespace
}  // namespace qtx::ctl
