// Where the service keeps each device's pseudo-terminal link.
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace qtx::ctl {

// The environment, one variable at a time; nullopt when unset or empty.
using EnvironmentLookup = std::function<std::optional<std::string>(const char* name)>;

// The folder of the links when --pty does not name one: $RUNTIME_DIRECTORY (set by systemd for
// the service; the first of several), else $XDG_RUNTIME_DIR/qtx-gpsdo, else /run/qtx-gpsdo.
std::string DefaultLinkFolder(const EnvironmentLookup& environment);

// A serial number as one file name: letters, digits, '.', '-' and '_' stay, anything else
// (a '/' above all) becomes '_', and names of only dots are prefixed, so that no serial a
// device reports can lead the link out of its folder.
std::string SerialFileName(const std::string& serial);

// The link of a device: --pty PATH itself when one device is served (--serial), PATH/<serial>
// when every device is, and <default folder>/<serial> without --pty.
std::string LinkPathFor(const std::string& serial, const std::optional<std::string>& ptyOption,
                        bool oneDevice, const std::string& defaultFolder);

}  // namespace qtx::ctl
