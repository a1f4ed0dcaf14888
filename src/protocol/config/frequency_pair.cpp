// A frequency box's text (from window/frequency_setting.cpp) to an exact decimal and its
// FrequencyPair without floating point; the pair to its wire bytes (for config/feature_report.cpp)
// and from them (config/config_report.cpp); the pair back to the text a frequency box shows.
#include "config/frequency_pair.h"

#include <charconv>
#include <cmath>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include <QStringView>

#include "base/little_endian.h"

namespace qtx {

namespace {

// Significant digits the frequency boxes show.
constexpr int kShownSignificantDigits = 15;

// Exponents beyond this are out of range whatever the mantissa; saturating keeps the sums of
// exponent and digit count far from overflow.
constexpr int64_t kExponentCap = 1'000'000'000'000'000;

// Below 10^-400 or from 10^400 on, the double is 0 or infinity.
constexpr int64_t kDoubleMagnitudeLimit = 400;

constexpr uint64_t kTwoTo32 = uint64_t{1} << 32;
constexpr uint64_t kMaxIntegerWord = 1600000000;

// The symbols of the locale that the grammar reads.
struct NumberSymbols {
  QString decimalPoint;
  QString groupSeparator;  // empty when the locale has none usable
  QString negativeSign;
  QString positiveSign;
  char16_t zeroDigit = u'0';
};

NumberSymbols SymbolsOf(const QLocale& locale) {
  NumberSymbols symbols;
  symbols.decimalPoint = locale.decimalPoint();
  symbols.groupSeparator = locale.groupSeparator();
  if (symbols.groupSeparator == symbols.decimalPoint) symbols.groupSeparator.clear();
  symbols.negativeSign = locale.negativeSign();
  symbols.positiveSign = locale.positiveSign();
  const QString zero = locale.zeroDigit();
  if (zero.size() == 1) symbols.zeroDigit = zero.front().unicode();
  return symbols;
}

class TextCursor {
 public:
  TextCursor(QStringView text, const NumberSymbols& symbols) : text_(text), symbols_(symbols) {}

  bool AtEnd() const { return pos_ >= text_.size(); }

  void SkipBlanks() {
    while (!AtEnd() && (text_[pos_] == u' ' || text_[pos_] == u'\t')) ++pos_;
  }

  // The value of the digit at pos + ahead, or -1.
  int DigitAt(qsizetype ahead = 0) const {
    const qsizetype at = pos_ + ahead;
    if (at >= text_.size()) return -1;
    const char16_t c = text_[at].unicode();
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= symbols_.zeroDigit && c <= symbols_.zeroDigit + 9) return c - symbols_.zeroDigit;
    return -1;
  }

  bool StartsWith(QStringView token) const {
    return !token.isEmpty() && text_.sliced(pos_).startsWith(token);
  }

  bool Consume(QStringView token) {
    if (!StartsWith(token)) return false;
    pos_ += token.size();
    return true;
  }

  void Advance(qsizetype count) { pos_ += count; }

  // A sign: true when negative. Nothing consumed and false when there is none.
  bool ConsumeSign() {
    if (Consume(symbols_.negativeSign) || Consume(u"-")) return true;
    if (!Consume(symbols_.positiveSign)) Consume(u"+");
    return false;
  }

 private:
  QStringView text_;
  const NumberSymbols& symbols_;
  qsizetype pos_ = 0;
};

// Group sizes: first 1 to 3 digits, inner 2 or 3 (Western and Indian grouping), last 3.
bool GroupsAreWellFormed(const std::vector<std::size_t>& groups) {
  if (groups.size() < 2) return true;
  if (groups.front() < 1 || groups.front() > 3) return false;
  if (groups.back() != 3) return false;
  for (std::size_t i = 1; i + 1 < groups.size(); ++i) {
    if (groups[i] < 2 || groups[i] > 3) return false;
  }
  return true;
}

// The correctly rounded double of an exact decimal.
double DoubleOf(const ExactDecimal& d) {
  const double sign = d.negative ? -1.0 : 1.0;
  if (d.digits.empty()) return sign * 0.0;
  const int64_t magnitude = static_cast<int64_t>(d.digits.size()) + d.exponent;
  if (magnitude > kDoubleMagnitudeLimit) return sign * HUGE_VAL;
  if (magnitude < -kDoubleMagnitudeLimit) return sign * 0.0;

  // Only digits, 'e' and an exponent: nothing for a process locale to reinterpret.
  std::string normalized = d.digits;
  normalized += 'e';
  normalized += std::to_string(d.exponent);
  double value = 0.0;
  const std::from_chars_result result =
      std::from_chars(normalized.data(), normalized.data() + normalized.size(), value);
  if (result.ec == std::errc::result_out_of_range) {
    value = magnitude > 0 ? HUGE_VAL : 0.0;
  } else if (result.ec != std::errc{}) {
    value = 0.0;
  }
  return sign * value;
}

// d as its integer part and fraction digits, when d is positive with at most 10 integer
// digits; nullopt otherwise (zero, negative, below 0.1 or from 10^10 on, or not digits).
struct SplitDecimal {
  uint64_t whole = 0;
  std::string_view fraction;  // the digits after the decimal point
};

std::optional<SplitDecimal> SplitSmallDecimal(const ExactDecimal& d) {
  if (d.digits.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
  std::string_view digits(d.digits);
  const std::size_t firstNonZero = digits.find_first_not_of('0');
  if (firstNonZero == std::string_view::npos || d.negative) return std::nullopt;
  digits.remove_prefix(firstNonZero);

  const int64_t count = static_cast<int64_t>(digits.size());
  if (d.exponent > 10 || d.exponent < -count) return std::nullopt;
  const int64_t integerDigits = count + d.exponent;
  if (integerDigits > 10) return std::nullopt;

  SplitDecimal split;
  for (int64_t i = 0; i < integerDigits; ++i) {
    const uint64_t digit = i < count ? static_cast<uint64_t>(digits[i] - '0') : 0;
    split.whole = split.whole * 10 + digit;
  }
  if (integerDigits < count) split.fraction = digits.substr(static_cast<std::size_t>(integerDigits));
  return split;
}

}  // namespace

std::optional<ParsedFrequency> ParseFrequencyText(const QString& text, const QLocale& locale) {
  const NumberSymbols symbols = SymbolsOf(locale);
  TextCursor cursor(text, symbols);

  cursor.SkipBlanks();
  ParsedFrequency parsed;
  parsed.exact.negative = cursor.ConsumeSign();

  std::string digits;
  std::vector<std::size_t> groups(1, 0);
  for (int digit; (digit = cursor.DigitAt()) >= 0; cursor.Advance(1)) {
    digits.push_back(static_cast<char>('0' + digit));
    ++groups.back();
  }
  // A group separator counts only between two digits.
  while (groups.back() > 0 && cursor.StartsWith(symbols.groupSeparator) &&
         cursor.DigitAt(symbols.groupSeparator.size()) >= 0) {
    cursor.Advance(symbols.groupSeparator.size());
    groups.push_back(0);
    for (int digit; (digit = cursor.DigitAt()) >= 0; cursor.Advance(1)) {
      digits.push_back(static_cast<char>('0' + digit));
      ++groups.back();
    }
  }
  if (!GroupsAreWellFormed(groups)) return std::nullopt;

  int64_t fractionDigits = 0;
  if (cursor.Consume(symbols.decimalPoint)) {
    for (int digit; (digit = cursor.DigitAt()) >= 0; cursor.Advance(1)) {
      digits.push_back(static_cast<char>('0' + digit));
      ++fractionDigits;
    }
  }
  if (digits.empty()) return std::nullopt;

  int64_t exponent = 0;
  if (cursor.Consume(u"e") || cursor.Consume(u"E")) {
    const bool negativeExponent = cursor.ConsumeSign();
    if (cursor.DigitAt() < 0) return std::nullopt;
    for (int digit; (digit = cursor.DigitAt()) >= 0; cursor.Advance(1)) {
      if (exponent < kExponentCap) exponent = exponent * 10 + digit;
    }
    if (negativeExponent) exponent = -exponent;
  }

  cursor.SkipBlanks();
  if (!cursor.AtEnd()) return std::nullopt;

  // Normalize: no leading zeros, trailing zeros moved into the exponent.
  const std::size_t firstNonZero = digits.find_first_not_of('0');
  if (firstNonZero == std::string::npos) {
    digits.clear();
    exponent = 0;
  } else {
    const std::size_t lastNonZero = digits.find_last_not_of('0');
    exponent += static_cast<int64_t>(digits.size() - 1 - lastNonZero) - fractionDigits;
    digits = digits.substr(firstNonZero, lastNonZero - firstNonZero + 1);
  }
  parsed.exact.digits = std::move(digits);
  parsed.exact.exponent = exponent;
  parsed.value = DoubleOf(parsed.exact);
  return parsed;
}

bool InFrequencyRange(double v) { return v >= kMinFrequencyHz && v < kFrequencyLimitHz; }

bool InFrequencyRange(const ExactDecimal& d) {
  const std::optional<SplitDecimal> split = SplitSmallDecimal(d);
  if (!split || split->whole > kMaxIntegerWord) return false;
  // Below 1 the first fraction digit decides against 0.9.
  return split->whole >= 1 || (!split->fraction.empty() && split->fraction.front() == '9');
}

std::optional<FrequencyPair> PairFromDecimal(const ExactDecimal& d) {
  if (!InFrequencyRange(d)) return std::nullopt;
  const SplitDecimal split = *SplitSmallDecimal(d);
  const std::string_view fraction = split.fraction;

  // fraction digits F (k of them) times 2^32, digit by digit from the right: the final carry
  // is floor(f x 2^32); the k low digits are the remainder, compared with one half (5 0 0 ...).
  uint64_t carry = 0;
  int lowestDigit = 0;
  bool lowerDigitsNonZero = false;
  for (std::size_t i = fraction.size(); i-- > 0;) {
    const uint64_t product = static_cast<uint64_t>(fraction[i] - '0') * kTwoTo32 + carry;
    const int remainderDigit = static_cast<int>(product % 10);
    carry = product / 10;
    if (i == 0) {
      lowestDigit = remainderDigit;
    } else if (remainderDigit != 0) {
      lowerDigitsNonZero = true;
    }
  }
  const uint64_t truncated = carry;
  const bool aboveHalf = lowestDigit > 5 || (lowestDigit == 5 && lowerDigitsNonZero);
  const bool exactHalf = lowestDigit == 5 && !lowerDigitsNonZero;
  const uint64_t rounded = truncated + ((aboveHalf || (exactHalf && (truncated & 1) != 0)) ? 1 : 0);

  // f >= 0.5 becomes f - 1: W shifts by the even 2^32, which leaves the word modulo 2^32 alone.
  int64_t w = static_cast<int64_t>(rounded);
  if (!fraction.empty() && fraction.front() >= '5') w -= static_cast<int64_t>(kTwoTo32);

  FrequencyPair pair;
  pair.fraction = static_cast<uint32_t>(static_cast<uint64_t>(w));
  pair.integer = static_cast<int32_t>(split.whole);
  return pair;
}

QString FrequencyRefusalText(const QString& text, const QLocale& locale) {
  const std::optional<ParsedFrequency> parsed = ParseFrequencyText(text, locale);
  if (!parsed) {
    const QString point = locale.decimalPoint();
    return QStringLiteral("Not a frequency: type hertz in digits, with \"") + point +
           QStringLiteral("\" as the decimal separator (for example 10000000") + point +
           QStringLiteral("5)");
  }
  if (!InFrequencyRange(parsed->value) || !PairFromDecimal(parsed->exact)) {
    return QStringLiteral("Out of range: the frequency must be at least %1 Hz and below %2 Hz")
        .arg(locale.toString(kMinFrequencyHz), QString::number(kFrequencyLimitHz, 'f', 0));
  }
  return {};
}

std::optional<FrequencyPair> FrequencyPairFromText(const QString& text, const QLocale& locale) {
  const std::optional<ParsedFrequency> parsed = ParseFrequencyText(text, locale);
  if (!parsed || !InFrequencyRange(parsed->value)) return std::nullopt;
  return PairFromDecimal(parsed->exact);
}

std::optional<FrequencyPair> ReadFrequencyPair(std::span<const uint8_t> bytes, std::size_t offset) {
  if (offset > bytes.size() || bytes.size() - offset < kFrequencyPairBytes) return std::nullopt;
  const std::span<const uint8_t, kFrequencyPairBytes> pair =
      bytes.subspan(offset).first<kFrequencyPairBytes>();
  FrequencyPair result;
  result.fraction = U32FromLittleEndian(pair.first<4>());
  result.integer = static_cast<int32_t>(U32FromLittleEndian(pair.last<4>()));
  return result;
}

std::array<uint8_t, kFrequencyPairBytes> EncodeFrequencyPair(FrequencyPair pair) {
  const std::array<uint8_t, 4> fraction = U32ToLittleEndian(pair.fraction);
  const std::array<uint8_t, 4> integer = U32ToLittleEndian(static_cast<uint32_t>(pair.integer));
  return {fraction[0], fraction[1], fraction[2], fraction[3],
          integer[0],  integer[1],  integer[2],  integer[3]};
}

double PairToDouble(FrequencyPair pair) {
  double fraction = static_cast<double>(static_cast<int32_t>(pair.fraction)) / 65536.0 / 65536.0;
  if (fraction < 0.0) fraction += 1.0;
  return static_cast<double>(pair.integer) + fraction;
}

QString PairToText(FrequencyPair pair, const QLocale& locale) {
  const double value = PairToDouble(pair);

  // Scientific form with 15 significant digits, correctly rounded and independent of the
  // process locale: "[-]d.dddddddddddddde[+-]xx".
  char buffer[64];
  const std::to_chars_result written = std::to_chars(
      buffer, buffer + sizeof buffer, value, std::chars_format::scientific,
      kShownSignificantDigits - 1);
  if (written.ec != std::errc{}) return QString();
  const std::string scientific(buffer, written.ptr);

  const bool negative = !scientific.empty() && scientific.front() == '-';
  const std::size_t exponentAt = scientific.find('e');
  if (exponentAt == std::string::npos) return QString();
  std::string digits;
  for (std::size_t i = negative ? 1 : 0; i < exponentAt; ++i) {
    if (scientific[i] != '.') digits.push_back(scientific[i]);
  }
  const char* exponentBegin = scientific.data() + exponentAt + 1;
  if (*exponentBegin == '+') ++exponentBegin;
  int exponent = 0;
  std::from_chars(exponentBegin, scientific.data() + scientific.size(), exponent);

  while (!digits.empty() && digits.back() == '0') digits.pop_back();
  if (digits.empty()) return QStringLiteral("0");

  // Digits before the decimal separator: the leading digit stands at 10^exponent.
  const long integerDigits = static_cast<long>(exponent) + 1;
  const QString separator = locale.decimalPoint();
  QString text;
  if (negative) text += locale.negativeSign();
  if (integerDigits <= 0) {
    text += QLatin1Char('0');
    text += separator;
    text += QString(static_cast<qsizetype>(-integerDigits), QLatin1Char('0'));
    text += QString::fromLatin1(digits);
  } else if (static_cast<std::size_t>(integerDigits) >= digits.size()) {
    text += QString::fromLatin1(digits);
    text += QString(static_cast<qsizetype>(integerDigits - static_cast<long>(digits.size())),
                    QLatin1Char('0'));
  } else {
    text += QString::fromLatin1(digits.substr(0, static_cast<std::size_t>(integerDigits)));
    text += separator;
    text += QString::fromLatin1(digits.substr(static_cast<std::size_t>(integerDigits)));
  }
  return text;
}

}  // namespace qtx
