// Numbers written with a fixed count of decimals for the window and the diagnostics report.
#pragma once

#include <QLocale>
#include <QString>

namespace qtx {

// value with decimals places: digits 0 to 9, a plain minus, no group separators and the
// locale's decimal separator. The value is rounded on its 15 significant digits, halves away
// from zero, so 51.4778165 (stored a hair low) gives 51.477817 as a person reads it; a value
// that rounds to zero shows without a minus sign.
QString FixedDecimalText(double value, int decimals, const QLocale& locale);

}  // namespace qtx
