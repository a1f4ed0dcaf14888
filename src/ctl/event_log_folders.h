// Which event logs `events` reads: the folders given, else the service's state folder of this
// user (as serve run by hand uses it) and the system service's, each with its per-device
// subfolders (/var/lib/qtx-gpsdo/<serial> of the systemd instances).
#pragma once

#include <string>
#include <vector>

#include "serve_link_path.h"

namespace qtx::ctl {

inline constexpr char kSystemStateFolder[] = "/var/lib/qtx-gpsdo";

std::vector<std::string> EventLogFolders(const std::vector<std::string>& given,
                                         const EnvironmentLookup& environment);

}  // namespace qtx::ctl
