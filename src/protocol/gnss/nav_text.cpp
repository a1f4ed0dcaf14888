// The position and UTC captions of the navigation status display.
#include "gnss/nav_text.h"

#include "gnss/fixed_decimal_text.h"

namespace qtx {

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
