// Choosing the link paths.
#include "ctl/serve_link_path.h"

#include <algorithm>

namespace qtx::ctl {

// Works out where a device's link goes: DefaultLinkFolder picks a folder from the environment, and
// LinkPathFor joins it, or the --pty folder, with the serial number turned into a file name.
std::string DefaultLinkFolder(const EnvironmentLookup& environment) {
  if (const std::optional<std::string> runtime = environment("RUNTIME_DIRECTORY")) {
    // Without a colon, find gives npos and substr keeps the whole value; /run/a:/run/b gives
    // /run/a.
    return runtime->substr(0, runtime->find(':'));
  }
  if (const std::optional<std::string> user = environment("XDG_RUNTIME_DIR")) {
    return *user + "/qtx-gpsdo";
  }
  return "/run/qtx-gpsdo";
}

std::string SerialFileName(const std::string& serial) {
  std::string name;
  for (char c : serial) {
    const bool kept = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                      c == '.' || c == '-' || c == '_';
    name += kept ? c : '_';
  }
  // An empty serial becomes _ and .. becomes _.., while a.b stays as it is.
  if (name.empty() || std::all_of(name.begin(), name.end(), [](char c) { return c == '.'; })) {
    name.insert(0, "_");
  }
  return name;
}

std::string LinkPathFor(const std::string& serial, const std::optional<std::string>& ptyOption,
                        bool oneDevice, const std::string& defaultFolder) {
  if (ptyOption && oneDevice) return *ptyOption;
  const std::string folder = ptyOption ? *ptyOption : defaultFolder;
  return folder + "/" + SerialFileName(serial);
}

}  // namespace qtx::ctl
