// The position and UTC captions of the navigation status display.
#include "gnss/nav_text.h"

#include <cmath>

namespace qtx {

namespace {

QString FixedText(double value, int decimals, const QLocale& locale) {
  const QString text = locale.toString(value, 'f', decimals);
  // "-0.000000" for a hair south of the equator reads as a fault; show the plain zero.
  const QString zero = locale.toString(0.0, 'f', decimals);
  if (value < 0 && locale.toString(-value, 'f', decimals) == zero) return zero;
  return text;
}

QString TwoDigits(int value) { return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0')); }

}  // namespace

QString PositionText(double latitude, double longitude, double altitude, const QLocale& locale) {
  QLocale plain = locale;
  plain.setNumberOptions(plain.numberOptions() | QLocale::OmitGroupSeparator);
  // Whole metres round halves away from zero, as people read a height; + 0.0 drops a -0.
  const double metres = std::round(altitude) + 0.0;
  return QStringLiteral(" ") + FixedText(latitude, 6, plain) + QStringLiteral(", ") +
         FixedText(longitude, 6, plain) + QStringLiteral(", ") + FixedText(metres, 0, plain);
}

QString UtcText(const NavPvt& pvt) {
  if (!DateTimeValid(pvt.valid)) return QString::fromUtf16(kUnknownUtcText);
  return QStringLiteral(" ") + QString::number(pvt.year) + QLatin1Char('.') +
         TwoDigits(pvt.month) + QLatin1Char('.') + TwoDigits(pvt.day) + QLatin1Char(' ') +
         TwoDigits(pvt.hour) + QLatin1Char(':') + TwoDigits(pvt.min) + QLatin1Char(':') +
         TwoDigits(pvt.sec);
}

}  // namespace qtx
