// The program's logging categories. Their debug messages say why a platform call failed; they are
// off by default and switched on with QT_LOGGING_RULES, e.g. QT_LOGGING_RULES="qtx.device.debug=true".
#pragma once

#include <QLoggingCategory>

namespace qtx {

Q_DECLARE_LOGGING_CATEGORY(lcDevice)  // "qtx.device": HID calls on real devices
Q_DECLARE_LOGGING_CATEGORY(lcClock)   // "qtx.clock": requests to set the computer clock
Q_DECLARE_LOGGING_CATEGORY(lcLinks)   // "qtx.links": addresses handed to the desktop's browser
Q_DECLARE_LOGGING_CATEGORY(lcUbx)     // "qtx.ubx": receiver messages that went unused, and why

}  // namespace qtx
