// Taking, testing and releasing a device's lock file.
#include "device_lock.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "serial_file_name.h"

namespace qtx::serve {
namespace {

constexpr char kSystemFolder[] = "/run/qtx-gpsdo/locks";

std::string ErrnoText(const std::string& what) { return what + ": " + std::strerror(errno); }

flock WholeFile(short type) {
  flock lock{};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = 0;
  lock.l_len = 0;
  return lock;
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
  return ::ftruncate(fd, 0) == 0 &&
         ::pwrite(fd, pid.data(), pid.size(), 0) == static_cast<ssize_t>(pid.size());
}

}  // namespace

std::string DeviceLock::DefaultFolder() {
  const char* user = std::getenv("XDG_RUNTIME_DIR");
  if (user == nullptr || *user == '\0') return kSystemFolder;
  return std::string(user) + "/qtx-gpsdo/locks";
}

std::vector<std::string> DeviceLock::Folders() {
  std::vector<std::string> folders{DefaultFolder()};
  if (folders.front() != kSystemFolder) folders.emplace_back(kSystemFolder);
  return folders;
}

std::string DeviceLock::PathFor(const std::string& folder, const std::string& serial) {
  return folder + "/" + SerialFileName(serial) + ".lock";
}

std::unique_ptr<DeviceLock> DeviceLock::Acquire(const std::string& folder, const std::string& serial,
                                                std::string& error, bool& heldElsewhere) {
  heldElsewhere = false;
  const std::string path = PathFor(folder, serial);
  // A holder that lets go removes its file (and an empty folder); whoever opened the file or
  // made the folder meanwhile tries again.
  for (int attempt = 0; attempt < 8; ++attempt) {
    std::error_code ec;
    if (std::filesystem::create_directories(folder, ec)) ::chmod(folder.c_str(), 0755);
    if (ec) {
      error = "cannot create " + folder + ": " + ec.message();
      return nullptr;
    }
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0 && errno == ENOENT) continue;
    if (fd < 0) {
      error = ErrnoText("cannot open " + path);
      return nullptr;
    }
    flock lock = WholeFile(F_WRLCK);
    if (::fcntl(fd, F_OFD_SETLK, &lock) != 0) {
      if (errno == EAGAIN || errno == EACCES) {
        heldElsewhere = true;
        error = path + " is held by another process";
      } else {
        error = ErrnoText("cannot lock " + path);
      }
      ::close(fd);
      return nullptr;
    }
    if (!StillLinked(fd, path)) {
      ::close(fd);
      continue;
    }
    // Without its ID the lock still holds; a second service just cannot name the holder.
    [[maybe_unused]] const bool named = WritePid(fd);
    return std::unique_ptr<DeviceLock>(new DeviceLock(fd, path));
  }
  error = path + " keeps changing; cannot lock it";
  return nullptr;
}

bool DeviceLock::IsHeld(const std::vector<std::string>& folders, const std::string& serial) {
  for (const std::string& folder : folders) {
    if (IsHeldAt(PathFor(folder, serial))) return true;
  }
  return false;
}

bool DeviceLock::IsHeldAt(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return false;
  flock probe = WholeFile(F_WRLCK);
  const bool held = ::fcntl(fd, F_OFD_GETLK, &probe) == 0 && probe.l_type != F_UNLCK;
  ::close(fd);
  return held;
}

namespace {

// The lock file's text while it is held: the holder's ID on the first line, then its description.
std::optional<std::string> HeldText(const std::string& path) {
  if (!DeviceLock::IsHeldAt(path)) return std::nullopt;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return std::nullopt;
  std::array<char, 8192> text{};
  const ssize_t n = ::pread(fd, text.data(), text.size(), 0);
  ::close(fd);
  if (n <= 0) return std::nullopt;
  return std::string(text.data(), static_cast<std::size_t>(n));
}

}  // namespace

std::optional<pid_t> DeviceLock::HolderOf(const std::string& path) {
  const std::optional<std::string> text = HeldText(path);
  if (!text) return std::nullopt;
  pid_t pid = 0;
  const auto [end, ec] = std::from_chars(text->data(), text->data() + text->size(), pid);
  if (ec != std::errc() || pid <= 0 || end == text->data() + text->size() || *end != '\n') return std::nullopt;
  return pid;
}

std::optional<std::string> DeviceLock::DescriptionOf(const std::string& path) {
  const std::optional<std::string> text = HeldText(path);
  if (!text) return std::nullopt;
  const std::size_t lineEnd = text->find('\n');
  if (lineEnd == std::string::npos) return std::nullopt;
  return text->substr(lineEnd + 1);
}

bool DeviceLock::Describe(const std::string& text) {
  const std::string content = std::to_string(::getpid()) + "\n" + text;
  return ::ftruncate(fd_, 0) == 0 &&
         ::pwrite(fd_, content.data(), content.size(), 0) == static_cast<ssize_t>(content.size());
}

DeviceLock::~DeviceLock() {
  ::unlink(path_.c_str());
  ::close(fd_);
  // The folder goes too once no lock is left in it; rmdir refuses while one is.
  ::rmdir(std::filesystem::path(path_).parent_path().c_str());
}

}  // namespace qtx::serve
