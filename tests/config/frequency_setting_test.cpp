// The Set buttons and Enter in the OUT1 box: what reaches the device, the box colour and focus.
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTest>
#include <algorithm>
#include <array>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "loaded_window.h"

namespace qtx::testing {
namespace {

using Pair = std::array<uint8_t, 8>;

// The command code travels in byte 1, right after the report ID. The test names give the codes in
// decimal: 6 for OUT1, 10 for OUT2.
constexpr uint8_t kOut1Code = 0x06;
constexpr uint8_t kOut2Code = 0x0A;

// A frequency command as it must arrive: report ID 0, the code, the pair, zeros to length.
std::vector<uint8_t> FrequencyReport(uint8_t code, const Pair& pair, std::size_t length = 65) {
  // The buffer starts with room for at least 10 bytes, so copying the pair cannot run past its end
  // when a shorter length is asked for; the resize below then cuts it to that length.
  std::vector<uint8_t> report(std::max(length, pair.size() + 2), 0);
  report[1] = code;
  std::copy(pair.begin(), pair.end(), report.begin() + 2);
  report.resize(length);
  return report;
}

// The tests count reports from zero after OpenLoaded, so they rely on the load itself leaving
// nothing in the device's list of received reports.
class FrequencySetting : public LoadedWindowTest {
 protected:
  // Types text into a box and presses its Set button as the user does.
  void TypeAndSet(QLineEdit* box, QPushButton* set, const char* text) {
    box->setText(QString::fromUtf8(text));
    // A click on a disabled button has no effect, so tests that need a disabled button's handler
    // either enable the button first or call the handler directly.
    QTest::mouseClick(set, Qt::LeftButton);
  }
};

// ----- Accepted texts: the exact pair on the wire -----

struct AcceptedCase {
  const char* name;
  const char* text;
  // Two little-endian 32-bit words: the fraction in units of 2^-32 Hz, then the whole hertz. For
  // 12345678.125 the fraction is 0.125 * 2^32 = 0x20000000, sent as 00 00 00 20, and 12345678 =
  // 0xBC614E is sent as 4E 61 BC 00.
  Pair pair;
};
void PrintTo(const AcceptedCase& c, std::ostream* os) { *os << c.name; }

// Fractions round to the nearest unit: 0.1 * 2^32 = 429496729.6 becomes 0x1999999A, while 0.9 *
// 2^32 = 3865470566.4 becomes 0xE6666666. The last row also needs more precision than a double
// has. Near 1.6e9 a double keeps 22 fraction bits, so .99 would arrive as 0xFD70A400 instead of
// 0xFD70A3D7.
const AcceptedCase kAcceptedCases[] = {
    {"TenMegahertz", "10000000", {0x00, 0x00, 0x00, 0x00, 0x80, 0x96, 0x98, 0x00}},
    {"OneGigahertz", "1000000000", {0x00, 0x00, 0x00, 0x00, 0x00, 0xCA, 0x9A, 0x3B}},
    {"EighthOfAHertz", "12345678.125", {0x00, 0x00, 0x00, 0x20, 0x4E, 0x61, 0xBC, 0x00}},
    {"TenthRoundsToNearest", "25000000.1", {0x9A, 0x99, 0x99, 0x19, 0x40, 0x78, 0x7D, 0x01}},
    {"LowestFrequency", "0.9", {0x66, 0x66, 0x66, 0xE6, 0x00, 0x00, 0x00, 0x00}},
    {"ExactHalf", "10000000.5", {0x00, 0x00, 0x00, 0x80, 0x80, 0x96, 0x98, 0x00}},
    {"JustBelowTheLimit", "1600000000.99", {0xD7, 0xA3, 0x70, 0xFD, 0x00, 0x10, 0x5E, 0x5F}},
};

class AcceptedText : public FrequencySetting,
                     public ::testing::WithParamInterface<AcceptedCase> {};

TEST_P(AcceptedText, Out1SendsOneCode6ReportAndTurnsWhite) {
  sim::SimDevice& device = OpenLoaded();
  TypeAndSet(form->Out1Freq, form->FindFreq, GetParam().text);

  // ASSERT rather than EXPECT: with no report received, the test must stop before it indexes the
  // list.
  ASSERT_EQ(device.ReceivedReports().size(), 1u);
  EXPECT_EQ(device.ReceivedReports()[0], FrequencyReport(kOut1Code, GetParam().pair));
  EXPECT_EQ(BackColor(form->Out1Freq), kWhite);
  EXPECT_EQ(form->Out1Freq->text(), QString::fromUtf8(GetParam().text));  // never rewritten
}

TEST_P(AcceptedText, Out2SendsOneCode10Report) {
  sim::SimDevice& device = OpenLoaded();
  TypeAndSet(form->Out2Freq, form->FindFreq2, GetParam().text);

  ASSERT_EQ(device.ReceivedReports().size(), 1u);
  EXPECT_EQ(device.ReceivedReports()[0], FrequencyReport(kOut2Code, GetParam().pair));
  EXPECT_EQ(BackColor(form->Out2Freq), kWhite);
}

// Both tests of the fixture run over the whole table, so a new row is checked for OUT1 and OUT2
// alike.
INSTANTIATE_TEST_SUITE_P(Typed, AcceptedText, ::testing::ValuesIn(kAcceptedCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FrequencySetting, DeviceTakesTheSentFrequency) {
  sim::SimDevice& device = OpenLoaded();
  TypeAndSet(form->Out1Freq, form->FindFreq, "12345678.125");
  TypeAndSet(form->Out2Freq, form->FindFreq2, "0.9");
  // Read from the device's own settings, so this checks how the simulated device decodes the
  // words, fraction first. It also shows that setting OUT2 leaves OUT1 as it was.
  EXPECT_EQ(device.Settings().out1, (sim::FrequencyWords{0x20000000u, 12345678}));
  EXPECT_EQ(device.Settings().out2, (sim::FrequencyWords{0xE6666666u, 0}));
}

// ----- Rejected texts: red, nothing sent, text kept -----

struct RejectedCase {
  const char* name;
  const char* text;
};
void PrintTo(const RejectedCase& c, std::ostream* os) { *os << c.name; }

// Together with the accepted rows these fix both bounds: 0.9 passes and 0.89 does not,
// 1600000000.99 passes and 1600000001 does not. The row with the comma depends on the locale; the
// same text is accepted in the CommaLocale tests.
const RejectedCase kRejectedCases[] = {
    {"BelowLowest", "0.89"},       {"Negative", "-5"},        {"NotANumber", "abc"},
    {"Empty", ""},                 {"AtTheLimit", "1600000001"},
    {"PpsModeText", "1PPS"},       {"NmeaModeText", "NMEA"},  {"TrailingJunk", "10000000Hz"},
    {"CommaUnderPointLocale", "10000000,5"},
};

class RejectedText : public FrequencySetting,
                     public ::testing::WithParamInterface<RejectedCase> {};

TEST_P(RejectedText, Out1TurnsRedAndSendsNothing) {
  sim::SimDevice& device = OpenLoaded();
  // Taken before the press, so the comparison at the end catches a change in the device as well as
  // a report.
  const sim::DeviceSettings before = device.Settings();
  TypeAndSet(form->Out1Freq, form->FindFreq, GetParam().text);

  EXPECT_TRUE(device.ReceivedReports().empty());
  EXPECT_EQ(BackColor(form->Out1Freq), kRed);
  EXPECT_EQ(form->Out1Freq->text(), QString::fromUtf8(GetParam().text));
  EXPECT_EQ(device.Settings(), before);
}

TEST_P(RejectedText, Out2TurnsRedAndSendsNothing) {
  sim::SimDevice& device = OpenLoaded();
  TypeAndSet(form->Out2Freq, form->FindFreq2, GetParam().text);
  EXPECT_TRUE(device.ReceivedReports().empty());
  EXPECT_EQ(BackColor(form->Out2Freq), kRed);
}

INSTANTIATE_TEST_SUITE_P(Typed, RejectedText, ::testing::ValuesIn(kRejectedCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FrequencySetting, ColourFollowsEachSetOfTheBoxAlone) {
  sim::SimDevice& device = OpenLoaded();
  TypeAndSet(form->Out1Freq, form->FindFreq, "abc");
  EXPECT_EQ(BackColor(form->Out1Freq), kRed);
  // The other box's Set leaves this box's colour alone.
  TypeAndSet(form->Out2Freq, form->FindFreq2, "10000000");
  EXPECT_EQ(BackColor(form->Out1Freq), kRed);
  EXPECT_EQ(BackColor(form->Out2Freq), kWhite);

  TypeAndSet(form->Out1Freq, form->FindFreq, "10000000");
  EXPECT_EQ(BackColor(form->Out1Freq), kWhite);
  ASSERT_EQ(device.ReceivedReports().size(), 2u);
  // The rejected "abc" left no entry, so index 1 is the second accepted press, the one on OUT1.
  EXPECT_EQ(device.ReceivedReports()[1][1], kOut1Code);
}

// ----- The user's locale -----

struct LocaleCase {
  const char* name;
  const char* text;
  bool accepted;
};
void PrintTo(const LocaleCase& c, std::ostream* os) { *os << c.name; }

// Both accepted texts mean 10000000.5, so one expected report serves them. The last row has its
// point where no thousands group can end, and the whole text is refused instead of being read as
// some other number.
const LocaleCase kCommaLocaleCases[] = {
    {"DecimalComma", "10000000,5", true},
    {"GroupedWithPoints", "10.000.000,5", true},
    {"PointIsAGroupSeparatorHere", "10000000.5", false},
};

class CommaLocale : public FrequencySetting, public ::testing::WithParamInterface<LocaleCase> {};

TEST_P(CommaLocale, ReadsTheLocalesSeparators) {
  sim::SimDevice& device = OpenLoaded();
  // Switched after the window is open, so the text has to be read by the locale in force when Set
  // is pressed.
  UseCommaLocale();
  TypeAndSet(form->Out1Freq, form->FindFreq, GetParam().text);

  if (GetParam().accepted) {
    ASSERT_EQ(device.ReceivedReports().size(), 1u);
    EXPECT_EQ(device.ReceivedReports()[0],
              FrequencyReport(kOut1Code, {0x00, 0x00, 0x00, 0x80, 0x80, 0x96, 0x98, 0x00}));
    EXPECT_EQ(BackColor(form->Out1Freq), kWhite);
  } else {
    EXPECT_TRUE(device.ReceivedReports().empty());
    EXPECT_EQ(BackColor(form->Out1Freq), kRed);
  }
}

INSTANTIATE_TEST_SUITE_P(German, CommaLocale, ::testing::ValuesIn(kCommaLocaleCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ----- The single-output model -----

TEST_F(FrequencySetting, SingleOutputModelSetsBothStagesFromOut1) {
  sim::SimDevice& device = OpenLoaded(family::kSingleOutputProductId);
  TypeAndSet(form->Out1Freq, form->FindFreq, "25000000.1");

  const Pair pair{0x9A, 0x99, 0x99, 0x19, 0x40, 0x78, 0x7D, 0x01};
  // One press gives two reports with the same pair, OUT1's code first. A change that reorders them
  // or sends only one leaves this model's two stages unchecked against each other.
  ASSERT_EQ(device.ReceivedReports().size(), 2u);
  EXPECT_EQ(device.ReceivedReports()[0], FrequencyReport(kOut1Code, pair));
  EXPECT_EQ(device.ReceivedReports()[1], FrequencyReport(kOut2Code, pair));
  EXPECT_EQ(device.Settings().out1, device.Settings().out2);
}

// The check comes before both sends: a refused text must not reach the second stage either.
TEST_F(FrequencySetting, SingleOutputModelSendsNothingForARejectedText) {
  sim::SimDevice& device = OpenLoaded(family::kSingleOutputProductId);
  TypeAndSet(form->Out1Freq, form->FindFreq, "0.89");
  EXPECT_TRUE(device.ReceivedReports().empty());
  EXPECT_EQ(BackColor(form->Out1Freq), kRed);
}

struct ModelCase {
  const char* name;
  uint16_t productId;
};
void PrintTo(const ModelCase& c, std::ostream* os) { *os << c.name; }

const ModelCase kModels[] = {
    {"TwoOutputs", family::kProductId7308},
    {"SingleOutput", family::kSingleOutputProductId},
};

class Out2SetOnModel : public FrequencySetting, public ::testing::WithParamInterface<ModelCase> {};

TEST_P(Out2SetOnModel, NeverSendsCode6) {
  sim::SimDevice& device = OpenLoaded(GetParam().productId);
  form->Out2Freq->setText(QStringLiteral("1000000000"));
  // Run directly: the single-output model's button is disabled, yet the factory reset runs it.
  form->FindFreq2_Click();

  ASSERT_EQ(device.ReceivedReports().size(), 1u);
  EXPECT_EQ(device.ReceivedReports()[0],
            FrequencyReport(kOut2Code, {0x00, 0x00, 0x00, 0x00, 0x00, 0xCA, 0x9A, 0x3B}));
  // The copying goes one way only. Setting OUT1 on the single-output model also sets OUT2, but
  // setting OUT2 leaves OUT1 at its 10 MHz.
  EXPECT_EQ(device.Settings().out1, sim::kTenMegahertz);
}

INSTANTIATE_TEST_SUITE_P(Models, Out2SetOnModel, ::testing::ValuesIn(kModels),
                         [](const auto& info) { return std::string(info.param.name); });

// ----- Enter in the OUT1 box -----

TEST_F(FrequencySetting, EnterInOut1SendsAndKeepsTheFocus) {
  sim::SimDevice& device = OpenLoaded();
  form->Out1Freq->setText(QStringLiteral("10000000"));
  // The focus starts in the other box. keyClick delivers the key to the widget it is given,
  // whichever has the focus, so OUT1 can only end up focused if handling Enter puts it there.
  form->Out2Freq->setFocus();
  QTest::keyClick(form->Out1Freq, Qt::Key_Return);

  ASSERT_EQ(device.ReceivedReports().size(), 1u);
  EXPECT_EQ(device.ReceivedReports()[0],
            FrequencyReport(kOut1Code, {0x00, 0x00, 0x00, 0x00, 0x80, 0x96, 0x98, 0x00}));
  EXPECT_EQ(form->focusWidget(), form->Out1Freq);
  EXPECT_EQ(BackColor(form->Out1Freq), kWhite);
}

TEST_F(FrequencySetting, KeypadEnterInOut1SendsToo) {
  sim::SimDevice& device = OpenLoaded();
  // Qt reports the keypad's Enter as Key_Enter and the main one as Key_Return, so both must be
  // handled. The text is the one the load put in the box, which can be sent again without an edit.
  QTest::keyClick(form->Out1Freq, Qt::Key_Enter);
  EXPECT_EQ(device.ReceivedReports().size(), 1u);
}

TEST_F(FrequencySetting, EnterWithANonNumberTurnsRedAndKeepsTheFocus) {
  sim::SimDevice& device = OpenLoaded();
  form->Out1Freq->setText(QStringLiteral("abc"));
  form->Out1Freq->setFocus();
  QTest::keyClick(form->Out1Freq, Qt::Key_Return);

  EXPECT_TRUE(device.ReceivedReports().empty());
  EXPECT_EQ(BackColor(form->Out1Freq), kRed);
  EXPECT_EQ(form->focusWidget(), form->Out1Freq);
  EXPECT_EQ(form->Out1Freq->text(), QStringLiteral("abc"));
}

TEST_F(FrequencySetting, OtherKeysReachTheBoxAndSendNothing) {
  sim::SimDevice& device = OpenLoaded();
  form->Out1Freq->setText(QStringLiteral("1000000"));
  form->Out1Freq->setFocus();
  // Puts the cursor behind the text with nothing selected, so the typed 0 is appended and turns
  // 1000000 into 10000000 instead of replacing it.
  form->Out1Freq->end(false);
  QTest::keyClicks(form->Out1Freq, QStringLiteral("0"));
  EXPECT_EQ(form->Out1Freq->text(), QStringLiteral("10000000"));
  EXPECT_TRUE(device.ReceivedReports().empty());

  QTest::keyClick(form->Out1Freq, Qt::Key_Return);
  ASSERT_EQ(device.ReceivedReports().size(), 1u);
  // Byte 6 is the lowest byte of the whole hertz: 10000000 is 0x989680, hence 0x80. Without the
  // typed digit, 1000000 is 0x0F4240 and the byte would be 0x40.
  EXPECT_EQ(device.ReceivedReports()[0][6], 0x80);  // the integer word of 10 MHz
}

TEST_F(FrequencySetting, EnterInOut2ChecksItsTextAsSetDoes) {
  sim::SimDevice& device = OpenLoaded();
  form->Out2Freq->setText(QStringLiteral("abc"));
  QTest::keyClick(form->Out2Freq, Qt::Key_Return);
  EXPECT_TRUE(device.ReceivedReports().empty());
  EXPECT_EQ(BackColor(form->Out2Freq), kRed);
}

// ----- Focus -----

TEST_F(FrequencySetting, SetGivesTheFocusToItsBoxAlsoAfterARejection) {
  OpenLoaded();
  for (const char* text : {"10000000", "abc"}) {
    SCOPED_TRACE(text);
    // Starts the focus on the button, so the box has to receive it from the Set handling and
    // cannot simply have kept it from the round before.
    form->FindFreq->setFocus();
    TypeAndSet(form->Out1Freq, form->FindFreq, text);
    EXPECT_EQ(form->focusWidget(), form->Out1Freq);

    form->FindFreq2->setFocus();
    TypeAndSet(form->Out2Freq, form->FindFreq2, text);
    EXPECT_EQ(form->focusWidget(), form->Out2Freq);
  }
}

TEST_F(FrequencySetting, DisabledBoxInPpsModeTurnsRedAndDoesNotTakeTheFocus) {
  sim::SimDevice& device = OpenLoaded();
  form->Out2Freq->setFocus();
  form->Out1Freq->setText(QStringLiteral("1PPS"));
  form->Out1Freq->setEnabled(false);
  // Called directly, so the handler runs with its box disabled. The text "1PPS" is no number and
  // is refused like any other.
  form->FindFreq_Click();
  EXPECT_TRUE(device.ReceivedReports().empty());
  EXPECT_EQ(BackColor(form->Out1Freq), kRed);
  // The red stays out of the palette's Disabled group, which still matches the application's, so
  // the box keeps the look of a disabled one.
  EXPECT_EQ(form->Out1Freq->palette().color(QPalette::Disabled, QPalette::Base),
            QApplication::palette(form->Out1Freq).color(QPalette::Disabled, QPalette::Base));
  EXPECT_EQ(form->focusWidget(), form->Out2Freq);
}

// ----- The send guard -----

class FrequencyGuard : public FrequencySetting, public ::testing::WithParamInterface<GuardCase> {};

// Colour and sending are decided separately: the colour judges the text, while the cleared flag
// stops the report.
TEST_P(FrequencyGuard, AcceptedValueTurnsWhiteButNothingIsSent) {
  // On this model one press of OUT1 would send two reports, so the guard is tested on both sends.
  sim::SimDevice& device = OpenLoaded(family::kSingleOutputProductId);
  form->Out2Freq->setEnabled(true);
  // The model disables its OUT2 controls; without enabling them the click below would never reach
  // the handler.
  form->FindFreq2->setEnabled(true);
  // Both boxes are turned red first, so finding them white later proves that the accepted text
  // recoloured them.
  TypeAndSet(form->Out1Freq, form->FindFreq, "abc");
  TypeAndSet(form->Out2Freq, form->FindFreq2, "abc");
  // The row names the flag through a pointer to member. Each run clears a single flag, so each one
  // has to block sending by itself.
  State().*GetParam().flag = kClear;

  TypeAndSet(form->Out1Freq, form->FindFreq, "10000000");
  EXPECT_EQ(BackColor(form->Out1Freq), kWhite);
  TypeAndSet(form->Out2Freq, form->FindFreq2, "10000000");
  EXPECT_EQ(BackColor(form->Out2Freq), kWhite);
  QTest::keyClick(form->Out1Freq, Qt::Key_Return);

  // Covers three attempts: the two clicks and the Enter key.
  EXPECT_TRUE(device.ReceivedReports().empty());
  EXPECT_EQ(form->focusWidget(), form->Out1Freq);
}

INSTANTIATE_TEST_SUITE_P(EachFlag, FrequencyGuard, ::testing::ValuesIn(kGuardCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ----- A device whose feature report cannot carry a frequency -----

TEST_F(FrequencySetting, TooShortFeatureReportSendsNothing) {
  // The last argument is the feature report length. A frequency needs 10 bytes (report ID, code
  // and the 8 of the pair); with 9 the top byte of the whole hertz would be lost, so nothing may
  // be sent at all.
  sim::SimDevice& device = OpenLoaded(family::kProductId7308, 0x0108, 9);
  TypeAndSet(form->Out1Freq, form->FindFreq, "10000000");
  EXPECT_TRUE(device.ReceivedReports().empty());
  // White although nothing went out: the text itself was valid, so the colour alone does not prove
  // that the device took the frequency.
  EXPECT_EQ(BackColor(form->Out1Freq), kWhite);
}

TEST_F(FrequencySetting, FeatureReportOfExactlyTenBytesCarriesTheFrequency) {
  sim::SimDevice& device = OpenLoaded(family::kProductId7308, 0x0108, 10);
  TypeAndSet(form->Out1Freq, form->FindFreq, "10000000");
  ASSERT_EQ(device.ReceivedReports().size(), 1u);
  // At exactly 10 bytes the report ends with the pair and carries no padding, which pins the
  // lowest length that still sends.
  EXPECT_EQ(device.ReceivedReports()[0],
            FrequencyReport(kOut1Code, {0x00, 0x00, 0x00, 0x00, 0x80, 0x96, 0x98, 0x00}, 10));
}

}  // namespace
}  // namespace qtx::testing
