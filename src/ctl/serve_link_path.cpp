// Choosing the link paths.
#include "serve_link_path.h"

#include <filesystem>

namespace qtx::ctl {

std::string DefaultLinkFolder(const EnvironmentLookup& environment) {
  if (const std::optional<std::string> runtime = environment("RUNTIME_DIRECTORY")) {
    // Without a colon find gives npos and substr keeps the whole value; "/run/a:/run/b" gives
    // "/run/a".
    return runtime->substr(0, runtime->find(':'));
  }
  if (const std::optional<std::string> user = environment("XDG_RUNTIME_DIR")) {
    return *user + "/qtx-gpsdo";
  }
  return "/run/qtx-gpsdo";
}

std::string RuntimeRoot(const EnvironmentLookup& environment) {
  if (const std::optional<std::string> runtime = environment("RUNTIME_DIRECTORY")) {
    return runtime->substr(0, runtime->find(':'));
  }
  // Unlike DefaultLinkFolder this leaves off the subfolder: with XDG_RUNTIME_DIR at /run/user/1000
  // the root is /run/user/1000 and the links go to /run/user/1000/qtx-gpsdo.
  if (const std::optional<std::string> user = environment("XDG_RUNTIME_DIR")) return *user;
  return "/run/qtx-gpsdo";
}

std::string LinkFolderFor(const std::optional<std::string>& ptyOption, bool oneDevice,
                          const std::string& defaultFolder) {
  if (!ptyOption) return defaultFolder;
  if (!oneDevice) return *ptyOption;
  // "/tmp/gps" gives "/tmp", while a bare "gps" has an empty parent and gives ".", the working
  // folder.
  const std::filesystem::path parent = std::filesystem::path(*ptyOption).parent_path();
  return parent.empty() ? std::string(".") : parent.string();
}

std::string LinkPathFor(const std::string& serial, const std::optional<std::string>& ptyOption,
                        bool oneDevice, const std::string& defaultFolder) {
  // The option is the link itself here, so the serial plays no part in its name; LinkFolderFor
  // must treat the same case as a file in a folder.
  if (ptyOption && oneDevice) return *ptyOption;
  const std::string folder = ptyOption ? *ptyOption : defaultFolder;
  return folder + "/" + SerialFileName(serial);
}

}  // namespace qtx::ctl
