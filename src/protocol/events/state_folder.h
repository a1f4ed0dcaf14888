// Where the service keeps its state: systemd's StateDirectory= ($STATE_DIRECTORY, the first of
// its colon-separated folders), else $XDG_STATE_HOME/qtx-gpsdo, else ~/.local/state/qtx-gpsdo.
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace qtx::events {

// environment(name) reads one variable; nullopt when unset. Empty when no folder can be named.
std::string ServiceStateFolder(
    const std::function<std::optional<std::string>(const char*)>& environment);

}  // namespace qtx::events
