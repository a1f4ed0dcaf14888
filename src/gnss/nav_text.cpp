// The position and UTC captions of the navigation status display.
#include "gnss/nav_text.h"

#include "gnss/fixed_decimal_text.h"

namespace qtx {

namespace {

QString TwoDigits(int value) { return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0')); }

}  // namespace

QString PositionText(double latitude, double longitude, double altitude, const QLocale& locale) {
  return QStringLiteral(" ") + FixedDecimalText(latitude, 6, locale) + QStringLiteral(", ") +
         FixedDecimalText(longitude, 6, locale) + QStringLiteral(", ") + FixedDecimalText(altitude, 0, locale);
}

QString UtcText(const NavPvt& pvt) {
  if (!DateTimeValid(pvt.valid)) return QString::fromUtf16(kUnknownUtcText);
  return QStringLiteral(" ") + QString::number(pvt.year) + QLatin1Char('.') +
         TwoDigits(pvt.month) + QLatin1Char('.') + TwoDigits(pvt.day) + QLatin1Char(' ') +
         TwoDigits(pvt.hour) + QLatin1Char(':') + TwoDigits(pvt.min) + QLatin1Char(':') +
         TwoDigits(pvt.sec);
}

}  // namespace qtx
