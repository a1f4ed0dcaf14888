// The Linux version record: name fallbacks, kernel numbers, file choice and the failure status.
#include "diag/linux_os_version.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <string>

#include "diag/os_release_parser.h"
#include "diag/os_version_text.h"

#ifndef _WIN32
#include <sys/utsname.h>
#endif

namespace qtx {
namespace {

// Checks how os-release text and the kernel's name and release become one version record, from
// pure conversion up to the running system. FillLinuxVersionRecord is tested with facts given as
// strings, and its record is passed on to OsVersionText, so the cases compare the final text.
// LinuxOsVersionSource is then tested with temporary files, where the order of the paths decides
// which one is used. The last test covers ReadSmallTextFile and its size limit.
constexpr char kDebianRelease[] =
    "PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nNAME=\"Debian GNU/Linux\"\nID=debian\n";

// A missing fact is std::nullopt, which is not the same as an empty string: an empty os-release
// still counts as read.
struct FactsCase {
  const char* name;
  LinuxSystemFacts facts;
  int32_t status;
  std::string text;  // the whole operating-system text the record gives
};

class FillLinuxVersionRecordTest : public ::testing::TestWithParam<FactsCase> {};

TEST_P(FillLinuxVersionRecordTest, FillsRecord) {
  const FactsCase& c = GetParam();
  OsVersionRecord record;
  // Leftovers from a previous fill must not leak into this one.
  record.wServicePackMajor = 3;
  record.wProductType = 3;
  const int32_t status = FillLinuxVersionRecord(c.facts, record);
  EXPECT_EQ(status, c.status);
  EXPECT_EQ(OsVersionText(status, record), c.text);
  // The 3s set above would show up as a server product and as a service pack if the fill left them
  // in place. After a failure only the status and the failure text are checked, not the fields.
  if (status == 0) {
    EXPECT_EQ(IsServerProduct(record), kClear);
    EXPECT_EQ(ServicePackText(record), "");
  }
}

// Names fall back from PRETTY_NAME to NAME, then to the kernel's name and finally to "Linux"; a
// value of only spaces and control characters counts as empty. Kernel numbers stop at the first
// suffix, so 6.1.0-28-amd64 gives 6.1.0, while 6.6 gets a patch of 0 and an unparsable release
// gives 0.0.0. Control characters are dropped from names, but the printable characters around them
// stay. Only the case with three missing facts fails.
INSTANTIATE_TEST_SUITE_P(
    Facts, FillLinuxVersionRecordTest,
    ::testing::Values(
        FactsCase{"PrettyName", {kDebianRelease, "Linux", "6.1.0-28-amd64"}, 0,
                  "Debian GNU/Linux 12 (bookworm) (v6.1.0)"},
        FactsCase{"NameWithoutPrettyName", {"NAME=\"Fedora Linux\"\n", "Linux", "6.9.7"}, 0,
                  "Fedora Linux (v6.9.7)"},
        FactsCase{"EmptyPrettyNameFallsBackToName",
                  {"PRETTY_NAME=\"\"\nNAME=Alpine\n", "Linux", "6.6.30-0-lts"}, 0,
                  "Alpine (v6.6.30)"},
        FactsCase{"BlankPrettyNameFallsBackToName",
                  {"PRETTY_NAME=\"  \x01 \"\nNAME=Alpine\n", "Linux", "6.6"}, 0, "Alpine (v6.6.0)"},
        FactsCase{"NoNamesFallsBackToSysname", {"ID=custom\n", "Linux", "5.10.0"}, 0,
                  "Linux (v5.10.0)"},
        FactsCase{"NoOsReleaseFallsBackToSysname", {std::nullopt, "Linux", "5.10.0"}, 0,
                  "Linux (v5.10.0)"},
        FactsCase{"OsReleaseOnly", {kDebianRelease, std::nullopt, std::nullopt}, 0,
                  "Debian GNU/Linux 12 (bookworm) (v0.0.0)"},
        FactsCase{"NoNameAnywhere", {"", std::nullopt, std::nullopt}, 0, "Linux (v0.0.0)"},
        FactsCase{"UnparsableRelease", {kDebianRelease, "Linux", "unknown"}, 0,
                  "Debian GNU/Linux 12 (bookworm) (v0.0.0)"},
        FactsCase{"ControlCharactersInName",
                  {"PRETTY_NAME=\"Evil\x1B]0;title\x07 OS\"\n", "Linux", "6.1"}, 0,
                  "Evil]0;title OS (v6.1.0)"},
        FactsCase{"NothingReadable", {std::nullopt, std::nullopt, std::nullopt},
                  kOsVersionNothingReadable, "Failed to retrieve Windows version"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FillLinuxVersionRecord, LongNameIsCut) {
  OsVersionRecord record;
  const LinuxSystemFacts facts{"PRETTY_NAME=\"" + std::string(100000, 'x') + "\"\n", "Linux",
                               "6.1.0"};
  // An overlong name is no failure: 100000 characters are shortened to exactly kMaxSystemNameBytes
  // and the status stays 0.
  ASSERT_EQ(FillLinuxVersionRecord(facts, record), 0);
  EXPECT_EQ(record.systemName, std::string(kMaxSystemNameBytes, 'x'));
}

class LinuxOsVersionSourceTest : public ::testing::Test {
 protected:
  // Returns the full path for use in a source's list. The file is closed when the QFile goes out
  // of scope, so the text is on disk before the caller reads it.
  std::string Write(const char* name, const std::string& text) {
    const QString path = dir_.filePath(name);
    QFile file(path);
    // EXPECT rather than ASSERT, because a fatal assertion can only be used in a function that
    // returns void.
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text.data(), static_cast<qint64>(text.size()));
    return path.toStdString();
  }
  // A path inside the temporary directory that no test creates.
  std::string Missing() const { return dir_.filePath("missing").toStdString(); }

  // Each test gets a fixture of its own and so a fresh directory, which is removed together with
  // its files at the end.
  QTemporaryDir dir_;
};

TEST_F(LinuxOsVersionSourceTest, FirstReadableFileWins) {
  const std::string etc = Write("etc-os-release", "PRETTY_NAME=\"From Etc\"\n");
  const std::string lib = Write("lib-os-release", "PRETTY_NAME=\"From Lib\"\n");
  OsVersionRecord record;
  // Both files are readable, so only their order in the list can decide the name.
  EXPECT_EQ(LinuxOsVersionSource({etc, lib}).GetVersion(record), 0);
  EXPECT_EQ(record.systemName, "From Etc");
}

TEST_F(LinuxOsVersionSourceTest, MissingFirstFileFallsBackToSecond) {
  const std::string lib = Write("lib-os-release", "PRETTY_NAME=\"From Lib\"\n");
  OsVersionRecord record;
  EXPECT_EQ(LinuxOsVersionSource({Missing(), lib}).GetVersion(record), 0);
  EXPECT_EQ(record.systemName, "From Lib");
}

TEST_F(LinuxOsVersionSourceTest, DirectoryIsNotAFile) {
  const std::string lib = Write("lib-os-release", "PRETTY_NAME=\"From Lib\"\n");
  OsVersionRecord record;
  // The path exists but cannot be read as text, so the source has to move on to the next one just
  // as it does for a missing file.
  EXPECT_EQ(LinuxOsVersionSource({dir_.path().toStdString(), lib}).GetVersion(record), 0);
  EXPECT_EQ(record.systemName, "From Lib");
}

#ifndef _WIN32
TEST_F(LinuxOsVersionSourceTest, NoFileUsesKernelNameAndNumbers) {
  utsname names{};
  ASSERT_EQ(uname(&names), 0);
  // The expected values come from the running kernel, so the test holds on any machine. If the
  // release cannot be parsed, value_or below expects zeros, the same as the UnparsableRelease
  // case.
  const std::optional<KernelVersion> expected = ParseKernelRelease(names.release);
  OsVersionRecord record;
  EXPECT_EQ(LinuxOsVersionSource({Missing()}).GetVersion(record), 0);
  EXPECT_EQ(record.systemName, names.sysname);
  const KernelVersion numbers = expected.value_or(KernelVersion{});
  EXPECT_EQ(record.dwMajorVersion, numbers.Major);
  EXPECT_EQ(record.dwMinorVersion, numbers.Minor);
  EXPECT_EQ(record.dwBuildNumber, numbers.Patch);
  EXPECT_EQ(record.wProductType, 1);
}
#endif

TEST(LinuxOsVersionSource, RunningSystemGivesAName) {
  OsVersionRecord record;
  // Uses the default paths of the real system. The name differs from machine to machine, so the
  // test only asks that there is one.
  LinuxOsVersionSource source;
  EXPECT_EQ(source.GetVersion(record), 0);
  EXPECT_FALSE(record.systemName.empty());
}

TEST(ReadSmallTextFile, ReadsAtMostTheLimit) {
  QTemporaryDir dir;
  const QString path = dir.filePath("big");
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(QByteArray(1000, 'a'));
  // Closing writes out buffered bytes; without it the reads below could find a shorter file.
  file.close();
  // A file above the limit is cut rather than rejected: 1000 bytes with a limit of 100 give the
  // first 100. A missing file gives nullopt, which callers can tell from an empty one.
  EXPECT_EQ(ReadSmallTextFile(path.toStdString(), 100), std::string(100, 'a'));
  EXPECT_EQ(ReadSmallTextFile(path.toStdString(), 5000), std::string(1000, 'a'));
  EXPECT_EQ(ReadSmallTextFile(dir.filePath("none").toStdString(), 100), std::nullopt);
}

}  // namespace
}  // namespace qtx
