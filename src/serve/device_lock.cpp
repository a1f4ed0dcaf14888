// Taking, testing and releasing a device's lock file.
#include "serve/device_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "serve/serial_file_name.h"

namespace qtx::serve {
namespace {

std::string ErrnoText(const std::string& what) { return what + ": " + std::strerror(errno); }

const char* NonEmptyEnvironment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0' ? value : nullptr;
}

std::optional<pid_t> ReadHolder(int fd) {
  std::array<char, 32> text{};
  const ssize_t n = ::pread(fd, text.data(), text.size() - 1, 0);
  if (n <= 0) return std::nullopt;
  pid_t pid = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + n, pid);
  if (ec != std::errc() || pid <= 0) return std::nullopt;
  return pid;
}

// The file at path is still the one fd has open (a holder that released removes its file).
bool StillLinked(int fd, const std::string& path) {
  struct stat opened {};
  struct stat named {};
  return ::fstat(fd, &opened) == 0 && ::stat(path.c_str(), &named) == 0 &&
         opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

bool WritePid(int fd) {
  const std::string pid = std::to_string(::getpid()) + "\n";
  return ::ftruncate(fd, 0) == 0 && ::pwrite(fd, pid.data(), pid.size(), 0) == static_cast<ssize_t>(pid.size());
}

}  // namespace

std::string DeviceLock::DefaultFolder() {
  if (const char* runtime = NonEmptyEnvironment("RUNTIME_DIRECTORY")) {
    const std::string first(runtime);
    return first.substr(0, first.find(':')) + "/locks";
  }
  if (const char* user = NonEmptyEnvironment("XDG_RUNTIME_DIR")) {
    return std::string(user) + "/qtx-gpsdo/locks";
  }
  return "/run/qtx-gpsdo/locks";
}

std::string DeviceLock::PathFor(const std::string& serial, const std::string& folder) {
  return folder + "/" + SerialFileName(serial) + ".lock";
}

DeviceLock::Result DeviceLock::Acquire(const std::string& serial, const std::string& folder) {
  Result result;
  const std::string path = PathFor(serial, folder);
  // A holder that lets go removes its file (and an empty folder); whoever opened the file or
  // made the folder meanwhile tries again.
  for (int attempt = 0; attempt < 8; ++attempt) {
    std::error_code ec;
    if (std::filesystem::create_directories(folder, ec)) ::chmod(folder.c_str(), 0755);
    if (ec) {
      result.error = "cannot create " + folder + ": " + ec.message();
      return result;
    }
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0 && errno == ENOENT) continue;
    if (fd < 0) {
      result.error = ErrnoText("cannot open " + path);
      return result;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      if (errno == EWOULDBLOCK) {
        result.outcome = Outcome::kHeldByAnother;
        result.holder = ReadHolder(fd);
      } else {
        result.error = ErrnoText("cannot lock " + path);
      }
      ::close(fd);
      return result;
    }
    if (!StillLinked(fd, path)) {
      ::close(fd);
      continue;
    }
    // Without its PID the lock still holds; a second service just cannot name the holder.
    [[maybe_unused]] const bool named = WritePid(fd);
    result.outcome = Outcome::kHeld;
    result.lock.reset(new DeviceLock(fd, path));
    return result;
  }
  result.error = path + " keeps changing; cannot lock it";
  return result;
}

bool DeviceLock::IsHeld(const std::string& serial, const std::string& folder) {
  return IsHeldAt(PathFor(serial, folder));
}

bool DeviceLock::IsHeldAt(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return false;
  const bool held = ::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  ::close(fd);  // also lets go of the shared lock taken when nobody held it
  return held;
}

DeviceLock::~DeviceLock() {
  ::unlink(path_.c_str());
  ::close(fd_);
  // The folder goes too once no lock is left in it; rmdir refuses while one is.
  ::rmdir(std::filesystem::path(path_).parent_path().c_str());
}

}  // namespace qtx::serve
