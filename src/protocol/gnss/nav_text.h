// The position and UTC captions of the navigation status display.
#pragma once

#include <QLocale>
#include <QString>

#include "gnss/nav_messages.h"

namespace qtx {

inline constexpr char16_t kUnknownUtcText[] = u" Unknown";

// " 51.477816, -0.001467, 46": degrees to six places, metres whole; digits 0 to 9, a plain minus,
// no group separators and the locale's decimal separator. Halves of the last place round away
// from zero; a value that rounds to zero shows without a minus sign.
QString PositionText(double latitude, double longitude, double altitude, const QLocale& locale);

// " 2024.03.07 09:05:02" when DateTimeValid(pvt.valid), otherwise " Unknown".
QString UtcText(const NavPvt& pvt);

}  // namespace qtx
