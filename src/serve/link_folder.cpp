// Creating and checking the links' folder, and removing what was created.
#include "link_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace qtx::serve {
namespace {

namespace fs = std::filesystem;

// Reads errno, so call it directly after the failed call, before anything else can overwrite the
// value.
std::string ErrnoText(const std::string& what) { return what + ": " + std::strerror(errno); }

// Compares the paths as text, without resolving symbolic links. With root /run/u, /run/u/a/b
// becomes "a/b" and is inside, while /tmp/x becomes "../../tmp/x" and is not. The root itself
// becomes "." and counts as inside; an empty root contains nothing.
bool IsInside(const fs::path& path, const fs::path& root) {
  if (root.empty()) return false;
  const fs::path relative = path.lexically_normal().lexically_relative(root.lexically_normal());
  return !relative.empty() && *relative.begin() != "..";
}

bool MakeFolder(const fs::path& folder, std::vector<std::string>& created, std::string& error) {
  if (::mkdir(folder.c_str(), 0755) == 0) {
    // Only a folder made by this call is recorded. One that already existed (EEXIST) is also a
    // success, but stays out of the list so that the destructor leaves it alone.
    created.push_back(folder.string());
  } else if (errno != EEXIST) {
    error = ErrnoText("cannot create " + folder.string());
    return false;
  }
  ::chmod(folder.c_str(), 0755);  // whatever the umask, readers may look the links up
  return true;
}

}  // namespace

bool IsSafeLinkFolder(const std::string& folder, std::string& error) {
  std::error_code ec;
  // Resolves symbolic links first, so that the loop below climbs the real parents and not those of
  // a link.
  const fs::path canonical = fs::canonical(folder, ec);
  if (ec) {
    error = "cannot use " + folder + " for the links: " + ec.message();
    return false;
  }
  struct stat info {};
  if (::stat(canonical.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
    error = folder + " is not a folder";
    return false;
  }
  // Stricter than for the parents: root as owner is not enough here, and the sticky bit does not
  // excuse write access for others.
  if (info.st_uid != ::geteuid() || (info.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
    error = "refusing the link folder " + folder +
            ": it must be owned by this user and writable by nobody else";
    return false;
  }
  for (fs::path above = canonical.parent_path(); ; above = above.parent_path()) {
    if (::stat(above.c_str(), &info) != 0) {
      error = ErrnoText("cannot check " + above.string());
      return false;
    }
    const bool ownerOk = info.st_uid == 0 || info.st_uid == ::geteuid();
    const bool othersWrite = (info.st_mode & (S_IWGRP | S_IWOTH)) != 0;
    // In a sticky folder, other users cannot rename or remove entries they do not own, so mode
    // 1777 passes where 0777 is refused.
    if (!ownerOk || (othersWrite && (info.st_mode & S_ISVTX) == 0)) {
      error = "refusing the link folder " + folder + ": " + above.string() +
              " above it may be changed by another user";
      return false;
    }
    // Tested after the checks, so the root folder is checked too. It is its own parent, so without
    // this the loop would not end.
    if (above == above.root_path()) break;
  }
  return true;
}

bool LinkFolder::Prepare(const std::string& folder, const std::string& runtimeRoot,
                         std::string& error) {
  std::error_code ec;
  const fs::path path = fs::absolute(folder, ec).lexically_normal();
  if (!fs::exists(path, ec)) {
    std::vector<fs::path> missing;
    // Climbs to the nearest existing folder, inserting at the front so that parents come before
    // children: if only /run/u exists, /run/u/a/b yields /run/u/a, then /run/u/a/b.
    for (fs::path at = path; !at.empty() && !fs::exists(at, ec); at = at.parent_path()) {
      missing.insert(missing.begin(), at);
      if (at == at.parent_path()) break;
    }
    if (missing.size() > 1 && !IsInside(path, runtimeRoot)) {
      error = "cannot create " + folder + ": " + missing.front().string() +
              " does not exist (only the last folder is created outside the runtime directory)";
      return false;
    }
    // What was made where it may not stay is removed again with this object.
    for (const fs::path& at : missing) {
      if (!MakeFolder(at, created_, error)) return false;
    }
  }
  // Runs for new and existing folders alike. If it fails, folders made above remain until the
  // destructor runs.
  return IsSafeLinkFolder(path.string(), error);
}

LinkFolder::~LinkFolder() {
  // Innermost first, because rmdir refuses a folder that still has entries. That refusal is
  // ignored, which is how a folder still in use survives.
  for (auto it = created_.rbegin(); it != created_.rend(); ++it) ::rmdir(it->c_str());
}

}  // namespace qtx::serve
