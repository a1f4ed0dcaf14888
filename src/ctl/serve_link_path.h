// Where the service keeps each device's pseudo-terminal link.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "serial_file_name.h"

namespace qtx::ctl {

// The environment, one variable at a time; nullopt when unset or empty.
using EnvironmentLookup = std::function<std::optional<std::string>(const char* name)>;

// The folder of the links when --pty does not name one: $RUNTIME_DIRECTORY (set by systemd for
// the service; the first of several), else $XDG_RUNTIME_DIR/qtx-gpsdo, else /run/qtx-gpsdo.
std::string DefaultLinkFolder(const EnvironmentLookup& environment);

using serve::SerialFileName;

// The folder in which missing folders may be created: $RUNTIME_DIRECTORY, else
// $XDG_RUNTIME_DIR, else /run/qtx-gpsdo.
std::string RuntimeRoot(const EnvironmentLookup& environment);

// The folder that holds the links: --pty PATH's parent when one device is served, else PATH,
// else the default folder.
std::string LinkFolderFor(const std::optional<std::string>& ptyOption, bool oneDevice,
                          const std::string& defaultFolder);

// The link of a device: --pty PATH itself when one device is served (--serial), PATH/<serial>
// when every device is, and <default folder>/<serial> without --pty.
std::string LinkPathFor(const std::string& serial, const std::optional<std::string>& ptyOption,
                        bool oneDevice, const std::string& defaultFolder);

}  // namespace qtx::ctl
