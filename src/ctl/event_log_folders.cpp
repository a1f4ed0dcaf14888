/*
 * Turns the folders given, or the default state folders when none are given, into the list of
 * folders to search for event logs. Each root is followed by its direct subfolders; nothing deeper
 * is searched.
 */
#include "event_log_folders.h"

#include <filesystem>

#include "events/state_folder.h"

namespace qtx::ctl {

std::vector<std::string> EventLogFolders(const std::vector<std::string>& given,
                                         const EnvironmentLookup& environment) {
  std::vector<std::string> roots = given;
  if (roots.empty()) {
    if (std::string own = events::ServiceStateFolder(environment); !own.empty())
      roots.push_back(std::move(own));
    if (roots.empty() || roots.front() != kSystemStateFolder)
      roots.emplace_back(kSystemStateFolder);
  }
  std::vector<std::string> folders;
  for (const std::string& root : roots) {
    folders.push_back(root);
    std::error_code ec;
    // A root that is missing or unreadable sets ec and gives an empty iteration, so it stays
    // listed without subfolders.
    for (const auto& entry : std::filesystem::directory_iterator(root, ec))
      if (entry.is_directory(ec)) folders.push_back(entry.path().string());
  }
  return folders;
}

}  // namespace qtx::ctl
