// os-release values, system-name cleaning and kernel release numbers, including hostile input.
#include "diag/os_release_parser.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace qtx {
namespace {

// One row of the lookup table. The name becomes the last part of the gtest case name, so it must
// be unique and use letters, digits or underscores.
struct ValueCase {
  const char* name;
  // A std::string rather than a C string, so a row can hold a NUL byte. The EmbeddedNul row passes
  // its length of 11 by hand; without it the text would end right after the letter a.
  std::string text;
  const char* key;
  // nullopt means the key is not assigned in the text, while an empty string means it is assigned
  // with nothing as its value.
  std::optional<std::string> expected;
};

class OsReleaseValueTest : public ::testing::TestWithParam<ValueCase> {};

// Comparing the whole optional checks presence and content in one step, so a missing key cannot
// pass for an empty value.
TEST_P(OsReleaseValueTest, FindsValue) {
  const ValueCase& c = GetParam();
  EXPECT_EQ(FindOsReleaseValue(c.text, c.key), c.expected);
}

// The order of the lines matters. PRETTY_NAME stands before NAME and VERSION_ID before ID, so a
// search that matched the end of a longer key would return the long name for NAME, or 12 for ID.
constexpr char kDebian[] =
    "PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n"
    "NAME=\"Debian GNU/Linux\"\n"
    "VERSION_ID=\"12\"\n"
    "VERSION=\"12 (bookworm)\"\n"
    "VERSION_CODENAME=bookworm\n"
    "ID=debian\n"
    "HOME_URL=\"https://www.debian.org/\"\n";

// Two layers of escaping meet in these rows: C++ removes one before the parser sees the text. The
// EscapedBackslash row reaches the parser with two backslashes between a and b and yields one. In
// double quotes a backslash is removed before a quote, backslash, dollar or backtick, but stays
// before other characters, so a\nb keeps its backslash and its letter n. Adjacent quoted and bare
// pieces join into one value, and an unclosed quote ends at the line end, leaving the next line to
// be parsed normally.
INSTANTIATE_TEST_SUITE_P(
    Values, OsReleaseValueTest,
    ::testing::Values(
        ValueCase{"DoubleQuoted", kDebian, "PRETTY_NAME", "Debian GNU/Linux 12 (bookworm)"},
        ValueCase{"OtherKey", kDebian, "NAME", "Debian GNU/Linux"},
        ValueCase{"Unquoted", kDebian, "ID", "debian"},
        ValueCase{"MissingKey", kDebian, "BUILD_ID", std::nullopt},
        ValueCase{"KeyIsNotAPrefix", "PRETTY_NAME_EXTRA=x\nXPRETTY_NAME=y\n", "PRETTY_NAME",
                  std::nullopt},
        ValueCase{"SingleQuoted", "NAME='Arch Linux'\n", "NAME", "Arch Linux"},
        ValueCase{"SingleQuotesKeepBackslash", "NAME='a\\b'\n", "NAME", "a\\b"},
        ValueCase{"EscapedDoubleQuote", "NAME=\"Foo \\\"Bar\\\"\"\n", "NAME", "Foo \"Bar\""},
        ValueCase{"EscapedBackslash", "NAME=\"a\\\\b\"\n", "NAME", "a\\b"},
        ValueCase{"EscapedDollarAndBacktick", "NAME=\"\\$HOME \\`x\\`\"\n", "NAME", "$HOME `x`"},
        ValueCase{"OtherBackslashKeptInDoubleQuotes", "NAME=\"a\\nb\"\n", "NAME", "a\\nb"},
        ValueCase{"UnquotedEscapedSpace", "NAME=Foo\\ Linux\n", "NAME", "Foo Linux"},
        ValueCase{"UnquotedEndsAtBlank", "NAME=Debian # trailing\n", "NAME", "Debian"},
        ValueCase{"ConcatenatedPieces", "NAME=\"Deb\"'ian'-x\n", "NAME", "Debian-x"},
        ValueCase{"EqualsInsideValue", "NAME=\"a=b\"\n", "NAME", "a=b"},
        ValueCase{"EmptyValue", "NAME=\n", "NAME", ""},
        ValueCase{"EmptyQuotedValue", "NAME=\"\"\n", "NAME", ""},
        ValueCase{"CommentSkipped", "#NAME=\"Commented\"\nNAME=Real\n", "NAME", "Real"},
        ValueCase{"IndentedCommentSkipped", "  # NAME=x\n", "NAME", std::nullopt},
        ValueCase{"OnlyComments", "# PRETTY_NAME=\"x\"\n#\n", "PRETTY_NAME", std::nullopt},
        ValueCase{"LastAssignmentWins", "NAME=First\nNAME=Second\n", "NAME", "Second"},
        ValueCase{"CrLfLines", "NAME=\"Debian\"\r\nID=debian\r\n", "NAME", "Debian"},
        ValueCase{"CrLfUnquoted", "ID=debian\r\n", "ID", "debian"},
        ValueCase{"NoFinalNewline", "NAME=\"Debian\"", "NAME", "Debian"},
        ValueCase{"LeadingBlanks", "   NAME=Debian\n", "NAME", "Debian"},
        ValueCase{"ExportPrefix", "export NAME=Debian\n", "NAME", "Debian"},
        ValueCase{"LineWithoutEquals", "garbage line\nNAME=Debian\n", "NAME", "Debian"},
        ValueCase{"UnclosedQuoteRunsToLineEnd", "NAME=\"Debian\nID=x\n", "NAME", "Debian"},
        ValueCase{"UnclosedQuoteDoesNotSwallowNextLine", "NAME=\"Debian\nID=x\n", "ID", "x"},
        ValueCase{"TrailingBackslash", "NAME=abc\\", "NAME", "abc\\"},
        ValueCase{"TrailingBackslashInQuotes", "NAME=\"abc\\", "NAME", "abc\\"},
        ValueCase{"EmbeddedNul", std::string("NAME=\"a\0b\"\n", 11), "NAME",
                  std::string("a\0b", 3)},
        ValueCase{"EmptyText", "", "NAME", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(OsReleaseValue, HostileTextDoesNotBreak) {
  // Sixty-four runs of the 256 byte values give 16384 bytes, with NULs, line breaks, quotes and
  // equals signs among them.
  std::string binary;
  for (int round = 0; round < 64; ++round) {
    for (int b = 0; b < 256; ++b) binary.push_back(static_cast<char>(b));
  }
  // The result is ignored, because the point is that the call returns at all; a crash would end
  // the test program.
  EXPECT_NO_FATAL_FAILURE(FindOsReleaseValue(binary, "NAME"));

  // The count, 1048576, is even, so the quotes pair up into empty pieces and the joined value is
  // empty.
  const std::string quotes(1 << 20, '"');
  EXPECT_EQ(FindOsReleaseValue("NAME=" + quotes, "NAME"), "");

  // An even count again, so the closing quote added below is not itself escaped. Each pair becomes
  // one backslash, which leaves 524288, or 1 << 19.
  const std::string backslashes(1 << 20, '\\');
  EXPECT_EQ(FindOsReleaseValue("NAME=\"" + backslashes + "\"", "NAME")->size(), (1u << 19));

  // The lookup sets no length limit of its own at this size; shortening is left to
  // CleanSystemName.
  const std::string longName(1 << 20, 'x');
  EXPECT_EQ(FindOsReleaseValue("PRETTY_NAME=\"" + longName + "\"\n", "PRETTY_NAME"), longName);

  // A million empty lines come before the assignment, which also lacks a final newline.
  const std::string manyLines(1 << 20, '\n');
  EXPECT_EQ(FindOsReleaseValue(manyLines + "NAME=x", "NAME"), "x");
}

struct CleanCase {
  const char* name;
  std::string input;
  // The limit counts bytes, not characters, which matters as soon as the name holds multi-byte
  // UTF-8.
  std::size_t maxBytes;
  std::string expected;
};

class CleanSystemNameTest : public ::testing::TestWithParam<CleanCase> {};

TEST_P(CleanSystemNameTest, Cleans) {
  const CleanCase& c = GetParam();
  EXPECT_EQ(CleanSystemName(c.input, c.maxBytes), c.expected);
}

// Control characters go, but the printable rest of an escape sequence stays, hence Deb[31mian. A
// cut never leaves half a UTF-8 character: in abcd plus a two-byte character, limit 5 falls inside
// the character, so the result steps back to 4 bytes. Spaces are trimmed after the cut as well,
// since abc, three spaces and defg cut at 5 would otherwise end in two spaces.
INSTANTIATE_TEST_SUITE_P(
    Names, CleanSystemNameTest,
    ::testing::Values(
        CleanCase{"Unchanged", "Debian GNU/Linux 12 (bookworm)", 128,
                  "Debian GNU/Linux 12 (bookworm)"},
        CleanCase{"ControlCharactersDropped", "Deb\x1B[31mian\t\x7F", 128, "Deb[31mian"},
        CleanCase{"NulDropped", std::string("a\0b", 3), 128, "ab"},
        CleanCase{"SurroundingSpacesTrimmed", "  Debian  ", 128, "Debian"},
        CleanCase{"CutToLimit", "abcdefgh", 5, "abcde"},
        CleanCase{"CutBeforeSplitCharacter", "abcd\xC3\xA9", 5, "abcd"},
        CleanCase{"CutAfterWholeCharacter", "abc\xC3\xA9z", 5, "abc\xC3\xA9"},
        CleanCase{"CutBeforeSplitThreeByteCharacter", "ab\xE2\x82\xAC", 4, "ab"},
        CleanCase{"OnlyContinuationBytes", "\x80\x80\x80\x80", 2, ""},
        CleanCase{"CutThenTrimmed", "abc   defg", 5, "abc"},
        CleanCase{"Empty", "", 128, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// Calls without a limit to check the default argument. The result must fill the limit exactly, not
// merely stay below it.
TEST(CleanSystemName, DefaultLimitHolds) {
  EXPECT_EQ(CleanSystemName(std::string(10000, 'x')).size(), kMaxSystemNameBytes);
}

struct ReleaseCase {
  const char* name;
  std::string release;
  // nullopt is for text that does not begin with a digit. Once a first number is read, missing
  // parts count as zero.
  std::optional<KernelVersion> expected;
};

class KernelReleaseTest : public ::testing::TestWithParam<ReleaseCase> {};

TEST_P(KernelReleaseTest, Parses) {
  const ReleaseCase& c = GetParam();
  EXPECT_EQ(ParseKernelRelease(c.release), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Releases, KernelReleaseTest,
    ::testing::Values(
        ReleaseCase{"Debian", "6.1.0-28-amd64", KernelVersion{6, 1, 0}},
        ReleaseCase{"Wsl", "5.15.153.1-microsoft-standard-WSL2", KernelVersion{5, 15, 153}},
        ReleaseCase{"TwoNumbers", "6.8", KernelVersion{6, 8, 0}},
        ReleaseCase{"OneNumber", "4", KernelVersion{4, 0, 0}},
        ReleaseCase{"ReleaseCandidate", "6.10-rc2", KernelVersion{6, 10, 0}},
        ReleaseCase{"PlusSuffix", "6.9.7+", KernelVersion{6, 9, 7}},
        ReleaseCase{"TrailingDot", "6.1.", KernelVersion{6, 1, 0}},
        ReleaseCase{"DoubleDot", "6..1", KernelVersion{6, 0, 0}},
        ReleaseCase{"Saturates", "99999999999999999999999.1.2",
                    KernelVersion{4294967295u, 1, 2}},
        ReleaseCase{"LeadingLetter", "v6.1", std::nullopt},
        ReleaseCase{"Empty", "", std::nullopt},
        ReleaseCase{"LeadingSpace", " 6.1", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qtx
