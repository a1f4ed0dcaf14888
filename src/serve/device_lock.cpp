// The per-device lock files of the receiver service.
#include "serve/device_lock.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace qtx::serve {
namespace {

// Lets one process at a time claim a device, through a write lock on a file named after its serial
// number. Acquire makes the folder, opens the file, locks it and leaves the descriptor with the
// DeviceLock, so the lock lasts as long as that object. IsHeld asks the kernel about the same file
// in several folders without taking a lock.
constexpr char kSystemFolder[] = "/run/qtx-gpsdo/locks";

flock WholeFile(short type) {
  // Zeroed because the F_OFD_ commands require l_pid to be 0.
  flock lock{};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = 0;
  lock.l_len = 0;  // to the end, however long
  return lock;
}

bool Plain(char c, bool first) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '_' || (c == '.' && !first);
}

}  // namespace

std::string DeviceLock::DefaultFolder() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  // An empty variable counts as unset; otherwise the path would start at the root.
  if (runtime == nullptr || *runtime == '\0') return kSystemFolder;
  return std::string(runtime) + "/qtx-gpsdo/locks";
}

std::vector<std::string> DeviceLock::Folders() {
  std::vector<std::string> folders{DefaultFolder()};
  // The system folder is added only when it differs, so no folder is searched twice.
  if (folders.front() != kSystemFolder) folders.emplace_back(kSystemFolder);
  return folders;
}

std::string DeviceLock::PathFor(const std::string& folder, const std::string& serial) {
  std::string name;
  for (std::size_t i = 0; i < serial.size(); ++i) {
    const char c = serial[i];
    // A leading dot is escaped too, so no name is hidden. The percent sign is not plain either,
    // which keeps different serials apart: "A/B" gives "A%2FB", while "A%2FB" gives "A%252FB".
    if (Plain(c, i == 0)) {
      name += c;
    } else {
      char escaped[4];
      std::snprintf(escaped, sizeof escaped, "%%%02X", static_cast<unsigned char>(c));
      name += escaped;
    }
  }
  return folder + "/" + name + ".lock";
}

std::unique_ptr<DeviceLock> DeviceLock::Acquire(const std::string& folder,
                                                const std::string& serial, std::string& error,
                                                bool& heldElsewhere) {
  heldElsewhere = false;
  std::error_code made;
  // The error_code form does not throw; a folder that could not be made shows up as the failed
  // open below.
  std::filesystem::create_directories(folder, made);
  const std::string path = PathFor(folder, serial);
  // Opened without O_TRUNC, since another process may hold the lock and its PID must survive this
  // attempt.
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (fd < 0) {
    error = path + ": " + std::strerror(errno);
    return nullptr;
  }
  flock lock = WholeFile(F_WRLCK);
  if (::fcntl(fd, F_OFD_SETLK, &lock) != 0) {
    // Kept before close, which may overwrite errno.
    const int why = errno;
    ::close(fd);
    heldElsewhere = why == EAGAIN || why == EACCES;
    error = path + (heldElsewhere ? ": held by another process" : ": " + std::string(std::strerror(why)));
    return nullptr;
  }
  // Who holds it, for a person looking; the lock itself is what counts.
  const std::string pid = std::to_string(::getpid()) + "\n";
  // Emptied only once the lock is ours, so a longer old PID leaves no digits behind.
  if (::ftruncate(fd, 0) == 0) {
    [[maybe_unused]] const ssize_t written = ::write(fd, pid.data(), pid.size());
  }
  return std::unique_ptr<DeviceLock>(new DeviceLock(fd, path));
}

bool DeviceLock::IsHeld(const std::vector<std::string>& folders, const std::string& serial) {
  return std::any_of(folders.begin(), folders.end(), [&serial](const std::string& folder) {
    const int fd = ::open(PathFor(folder, serial).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    // A file that is missing or cannot be opened counts as not held.
    if (fd < 0) return false;
    flock lock = WholeFile(F_WRLCK);
    // The kernel sets l_type to F_UNLCK when a write lock would be possible, and otherwise
    // describes the lock in the way.
    const bool held = ::fcntl(fd, F_OFD_GETLK, &lock) == 0 && lock.l_type != F_UNLCK;
    ::close(fd);
    return held;
  });
}

DeviceLock::~DeviceLock() {
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace qtx::serve
