// Reads, writes and formats the FrequencyPair.
#include "config/frequency_pair.h"

#include <charconv>
#include <string>
#include <system_error>

#include "base/little_endian.h"

namespace qtx {

namespace {

// Significant digits the frequency boxes show.
constexpr int kShownSignificantDigits = 15;

}  // namespace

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
