// The program's logging categories; warnings and worse only until a rule switches debug on.
#include "base/log_categories.h"

namespace qtx {

Q_LOGGING_CATEGORY(lcDevice, "qtx.device", QtWarningMsg)
Q_LOGGING_CATEGORY(lcClock, "qtx.clock", QtWarningMsg)
Q_LOGGING_CATEGORY(lcLinks, "qtx.links", QtWarningMsg)
Q_LOGGING_CATEGORY(lcUbx, "qtx.ubx", QtWarningMsg)

}  // namespace qtx
