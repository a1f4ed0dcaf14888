// The texts of the navigation values: the position and UTC captions of the window's navigation
// status display, from the NAV-PVT that HandleUbxMessage decoded (gnss/nav_messages.h), and the
// numbers with a fixed count of decimals they and the diagnostics report are written with.
#pragma once

#include <QLocale>
#include <QString>

#include "gnss/nav_messages.h"

namespace qtx {

// value with decimals places: digits 0 to 9, a plain minus, no group separators and the
// locale's decimal separator. The value is rounded on its 15 significant digits, halves away
// from zero, so 51.4778165 (stored a hair low) gives 51.477817 as a person reads it; a value
// that rounds to zero shows without a minus sign.
QString FixedDecimalText(double value, int decimals, const QLocale& locale);

inline constexpr char16_t kUnknownUtcText[] = u" Unknown";

// " 51.477816, -0.001467, 46": degrees to six places, metres whole; digits 0 to 9, a plain minus,
// no group separators and the locale's decimal separator. Halves of the last place round away
// from zero; a value that rounds to zero shows without a minus sign.
QString PositionText(double latitude, double longitude, double altitude, const QLocale& locale);

// " 2024.03.07 09:05:02" when DateTimeValid(pvt.valid), otherwise " Unknown".
QString UtcText(const NavPvt& pvt);

}  // namespace qtx
