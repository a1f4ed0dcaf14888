// Which process serves a device: the receiver service holds a lock per device, named by its
// serial number, for as long as it serves it; the window asks whether one is held before it
// switches the receiver's messages off. An open-file-description lock (fcntl
// F_OFD_SETLK) on <folder>/<serial as a file name>.lock: the kernel drops it when its holder
// exits however it exits, and it can be tested without being taken.
#pragma once

#include <sys/types.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "device/service_presence.h"

namespace qtx::serve {

class DeviceLock {
 public:
  // Where a lock is taken: $XDG_RUNTIME_DIR/qtx-gpsdo/locks, or /run/qtx-gpsdo/locks when the
  // variable is unset (a system service).
  static std::string DefaultFolder();
  // Every folder a lock may be held in: the default one and /run/qtx-gpsdo/locks, so that a
  // user's programs see the system service's lock.
  static std::vector<std::string> Folders();
  // The lock file of serial in folder, named as its link is (SerialFileName).
  static std::string PathFor(const std::string& folder, const std::string& serial);

  // Takes serial's lock in folder (made, 0755, when missing) without waiting. nullptr when it
  // cannot: heldElsewhere is set when another holder has it ("held by another process" in
  // error), else error says why.
  static std::unique_ptr<DeviceLock> Acquire(const std::string& folder, const std::string& serial,
                                             std::string& error, bool& heldElsewhere);
  // Whether anyone (this process too, through another Acquire) holds serial's lock in one of
  // folders; takes and makes nothing.
  static bool IsHeld(const std::vector<std::string>& folders, const std::string& serial);
  // The same for the lock file at path.
  static bool IsHeldAt(const std::string& path);
  // The process that wrote its ID into the lock file at path, while it holds the lock.
  static std::optional<pid_t> HolderOf(const std::string& path);
  // What the holder wrote after its ID (see Describe), while it holds the lock.
  static std::optional<std::string> DescriptionOf(const std::string& path);

  // Writes text after this process's ID into the lock file, for others to read (the link the
  // service keeps for the device). False when it cannot be written.
  bool Describe(const std::string& text);

  // Removes the file (and the folder, when no other lock is in it) and releases the lock, so
  // that a service leaves nothing behind.
  ~DeviceLock();
  DeviceLock(const DeviceLock&) = delete;
  DeviceLock& operator=(const DeviceLock&) = delete;

  const std::string& Path() const { return path_; }

 private:
  DeviceLock(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}

  int fd_ = -1;
  std::string path_;
};

// The window's view of the service: a device is served while its lock is held in folders.
class LockedServicePresence final : public ServicePresence {
 public:
  explicit LockedServicePresence(std::vector<std::string> folders = DeviceLock::Folders())
      : folders_(std::move(folders)) {}
  bool Serves(const std::string& serial) override { return DeviceLock::IsHeld(folders_, serial); }

 private:
  std::vector<std::string> folders_;
};

}  // namespace qtx::serve
