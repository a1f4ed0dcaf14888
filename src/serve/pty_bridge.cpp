// Opening the raw pseudo-terminal, keeping its link, and the non-blocking writes to it.
#include "pty_bridge.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstring>

namespace qtx::serve {
namespace {

std::string ErrnoText(const std::string& what) { return what + ": " + std::strerror(errno); }

// True when path is a symlink (dangling or not) or nothing at all: the only things replaced.
bool MayReplace(const std::string& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) return errno == ENOENT;
  return S_ISLNK(info.st_mode);
}

// Points linkPath at target in one step, so a reader never finds the link missing.
bool ReplaceLink(const std::string& target, const std::string& linkPath, std::string& error) {
  const std::string temporary = linkPath + ".new." + std::to_string(::getpid());
  ::unlink(temporary.c_str());
  if (::symlink(target.c_str(), temporary.c_str()) != 0) {
    error = ErrnoText("cannot create link " + temporary);
    return false;
  }
  if (::rename(temporary.c_str(), linkPath.c_str()) != 0) {
    error = ErrnoText("cannot create link " + linkPath);
    ::unlink(temporary.c_str());
    return false;
  }
  return true;
}

}  // namespace

int64_t PtyBridge::SteadyMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

std::unique_ptr<PtyBridge> PtyBridge::Open(const std::string& linkPath, std::string& error,
                                           Clock nowMs) {
  if (linkPath.empty()) {
    error = "no path for the pseudo-terminal link";
    return nullptr;
  }
  if (!MayReplace(linkPath)) {
    error = linkPath + " exists and is not a symlink; not replacing it";
    return nullptr;
  }

  const int controller = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (controller < 0) {
    error = ErrnoText("cannot open a pseudo-terminal");
    return nullptr;
  }
  std::array<char, 128> name{};
  if (::grantpt(controller) != 0 || ::unlockpt(controller) != 0 ||
      ::ptsname_r(controller, name.data(), name.size()) != 0) {
    error = ErrnoText("cannot set up the pseudo-terminal");
    ::close(controller);
    return nullptr;
  }
  const int terminal = ::open(name.data(), O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
  if (terminal < 0) {
    error = ErrnoText(std::string("cannot open ") + name.data());
    ::close(controller);
    return nullptr;
  }
  // gpsd takes the group of its device when it drops root, to open it again later (after this
  // service restarted, say): the terminal's group (tty) may read it, not only write to it.
  ::fchmod(terminal, S_IRUSR | S_IWUSR | S_IRGRP | S_IWGRP);
  // Raw: no echo, no line editing, no translation of the binary UBX bytes.
  termios mode{};
  if (::tcgetattr(terminal, &mode) == 0) {
    ::cfmakeraw(&mode);
    ::tcsetattr(terminal, TCSANOW, &mode);
  }
  const int flags = ::fcntl(controller, F_GETFL);
  ::fcntl(controller, F_SETFL, flags | O_NONBLOCK);

  if (!ReplaceLink(name.data(), linkPath, error)) {
    ::close(terminal);
    ::close(controller);
    return nullptr;
  }
  return std::unique_ptr<PtyBridge>(
      new PtyBridge(controller, terminal, name.data(), linkPath, std::move(nowMs)));
}

PtyBridge::PtyBridge(int controller, int terminal, std::string terminalPath, std::string linkPath,
                     Clock nowMs)
    : controller_(controller),
      terminal_(terminal),
      terminalPath_(std::move(terminalPath)),
      linkPath_(std::move(linkPath)),
      nowMs_(std::move(nowMs)),
      lastEmptyMs_(nowMs_()) {}

PtyBridge::~PtyBridge() {
  // Another instance may have taken the link over since; only our own link is removed.
  std::array<char, 256> target{};
  const ssize_t length = ::readlink(linkPath_.c_str(), target.data(), target.size() - 1);
  if (length > 0 && std::string(target.data(), static_cast<std::size_t>(length)) == terminalPath_) {
    ::unlink(linkPath_.c_str());
  }
  ::close(terminal_);
  ::close(controller_);
}

void PtyBridge::DropStale() {
  const int64_t now = nowMs_();
  int queued = 0;
  if (::ioctl(terminal_, TIOCINQ, &queued) != 0 || queued <= 0) {
    lastEmptyMs_ = now;
    return;
  }
  if (now - lastEmptyMs_ < kStaleBridgeBytesMs) return;
  // Read from our own end of the terminal, so the count is exact: what waits behind the line
  // buffer comes up as it is read.
  std::array<uint8_t, 4096> sink{};
  for (;;) {
    const ssize_t n = ::read(terminal_, sink.data(), sink.size());
    if (n > 0) {
      stale_ += static_cast<uint64_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    break;
  }
  lastEmptyMs_ = now;
}

void PtyBridge::Write(std::span<const uint8_t> bytes) {
  DropStale();
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(controller_, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    break;  // EAGAIN: the terminal is full; anything else: nobody can take the bytes
  }
  written_ += done;
  dropped_ += bytes.size() - done;
}

std::size_t PtyBridge::DiscardInput() {
  DropStale();
  std::array<uint8_t, 4096> sink{};
  std::size_t discarded = 0;
  for (;;) {
    const ssize_t n = ::read(controller_, sink.data(), sink.size());
    if (n > 0) {
      discarded += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    return discarded;
  }
}

}  // namespace qtx::serve
