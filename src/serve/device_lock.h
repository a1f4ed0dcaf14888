// One service per device: an flock(2) on a file named after the device's serial number, held
// for as long as the service serves it and released by the kernel however the process ends.
#pragma once

#include <sys/types.h>

#include <memory>
#include <optional>
#include <string>

namespace qtx::serve {

class DeviceLock {
 public:
  enum class Outcome { kHeld, kHeldByAnother, kFailed };

  struct Result {
    Outcome outcome = Outcome::kFailed;
    std::unique_ptr<DeviceLock> lock;  // with kHeld
    std::optional<pid_t> holder;       // with kHeldByAnother, when the holder wrote its PID
    std::string error;                 // with kFailed
  };

  // The folder of the locks: $RUNTIME_DIRECTORY/locks under systemd, else
  // $XDG_RUNTIME_DIR/qtx-gpsdo/locks, else /run/qtx-gpsdo/locks.
  static std::string DefaultFolder();
  // <folder>/<serial as a file name>.lock
  static std::string PathFor(const std::string& serial, const std::string& folder);

  // Takes the lock of serial without waiting, creating the folder (0755) when missing.
  static Result Acquire(const std::string& serial, const std::string& folder = DefaultFolder());
  // Whether another open file holds the lock now; takes nothing that outlasts the call.
  static bool IsHeld(const std::string& serial, const std::string& folder = DefaultFolder());
  // The same for the lock file at path.
  static bool IsHeldAt(const std::string& path);

  // Removes the file (and the folder, when no other lock is in it) and lets the lock go.
  ~DeviceLock();
  DeviceLock(const DeviceLock&) = delete;
  DeviceLock& operator=(const DeviceLock&) = delete;

  const std::string& Path() const { return path_; }

 private:
  DeviceLock(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}

  int fd_ = -1;
  std::string path_;
};

}  // namespace qtx::serve
