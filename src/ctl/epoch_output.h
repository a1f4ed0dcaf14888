// One navigation epoch as status and watch print it: key=value text, one text line, JSON.
#pragma once

#include <QJsonObject>
#include <string>

#include "gnss/nav_messages.h"

namespace qtx::ctl {

// "none", "dead-reckoning", "2d", "3d", "gnss+dr", "time-only", or the number.
std::string FixTypeText(uint8_t fixType);

// status: one key=value line per value.
std::string EpochKeyValueText(const NavEpoch& epoch);
// watch: one line per epoch.
std::string EpochLineText(const NavEpoch& epoch);
// Both: snake_case keys with their units; missing values are null.
QJsonObject EpochJson(const NavEpoch& epoch);
// watch --csv: the history's CSV columns, then time_accuracy_ns (NAV-PVT tAcc) and
// clock_bias_ns (NAV-CLOCK clkB, empty without NAV-CLOCK).
std::string WatchCsvHeader();
std::string WatchCsvRow(const NavEpoch& epoch);

}  // namespace qtx::ctl
