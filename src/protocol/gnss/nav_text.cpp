// The texts of the navigation values: numbers rounded on their 15 significant digits and
// written with a fixed count of decimals, and the position and UTC captions.
#include "gnss/nav_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>

namespace qtx {

namespace {

constexpr int kSignificantDigits = 15;

}  // namespace

QString FixedDecimalText(double value, int decimals, const QLocale& locale) {
  if (!std::isfinite(value)) return locale.toString(value, 'f', decimals);
  char written[32];
  const auto end = std::to_chars(written, written + sizeof written, std::fabs(value),
                                 std::chars_format::scientific, kSignificantDigits - 1)
                       .ptr;
  // "d.dddddddddddddde+xx": the 15 digits as one whole number, then the power of ten.
  uint64_t digits = static_cast<uint64_t>(written[0] - '0');
  for (const char* c = written + 2; c < written + 1 + kSignificantDigits; ++c) {
    digits = digits * 10 + static_cast<uint64_t>(*c - '0');
  }
  const char* exponentText = std::find(written, end, 'e') + 1;
  if (exponentText < end && *exponentText == '+') ++exponentText;
  int exponent = 0;
  std::from_chars(exponentText, end, exponent);
  const int shift = exponent - (kSignificantDigits - 1) + decimals;
  // 32-bit receiver fields never come near this; past it the scaled digits would overflow.
  if (shift > 4) return locale.toString(value, 'f', decimals);

  uint64_t scaled = digits;
  if (shift >= 0) {
    for (int i = 0; i < shift; ++i) scaled *= 10;
  } else if (-shift > kSignificantDigits) {
    scaled = 0;
  } else {
    uint64_t unit = 1;
    for (int i = 0; i < -shift; ++i) unit *= 10;
    scaled = digits / unit + (2 * (digits % unit) >= unit ? 1 : 0);
  }

  std::string text = std::to_string(scaled);
  if (text.size() <= static_cast<std::size_t>(decimals)) {
    text.insert(0, static_cast<std::size_t>(decimals) + 1 - text.size(), '0');
  }
  QString shown = QString::fromLatin1(text);
  if (decimals > 0) shown.insert(shown.size() - decimals, locale.decimalPoint());
  // "-0.000000" for a hair south of the equator reads as a fault; show the plain zero.
  if (value < 0 && scaled != 0) shown.prepend(QLatin1Char('-'));
  return shown;
}

namespace {

// Writes value in decimal, zero-filled to at least width digits, and moves out past it.
void PutDecimal(char16_t*& out, unsigned value, int width) {
  char16_t digits[10];
  int count = 0;
  do {
    digits[count++] = static_cast<char16_t>(u'0' + value % 10);
    value /= 10;
  } while (value != 0);
  for (int i = count; i < width; ++i) *out++ = u'0';
  while (count > 0) *out++ = digits[--count];
}

}  // namespace

QString PositionText(double latitude, double longitude, double altitude, const QLocale& locale) {
  return QStringLiteral(" ") + FixedDecimalText(latitude, 6, locale) + QStringLiteral(", ") +
         FixedDecimalText(longitude, 6, locale) + QStringLiteral(", ") + FixedDecimalText(altitude, 0, locale);
}

QString UtcText(const NavPvt& pvt) {
  if (!DateTimeValid(pvt.valid)) return QString::fromUtf16(kUnknownUtcText);
  // Written in place: the caption is built once per epoch, and a backlog holds many.
  char16_t text[32];
  char16_t* out = text;
  *out++ = u' ';
  PutDecimal(out, pvt.year, 1);
  *out++ = u'.';
  PutDecimal(out, pvt.month, 2);
  *out++ = u'.';
  PutDecimal(out, pvt.day, 2);
  *out++ = u' ';
  PutDecimal(out, pvt.hour, 2);
  *out++ = u':';
  PutDecimal(out, pvt.min, 2);
  *out++ = u':';
  PutDecimal(out, pvt.sec, 2);
  return QString(reinterpret_cast<const QChar*>(text), out - text);
}

}  // namespace qtx
