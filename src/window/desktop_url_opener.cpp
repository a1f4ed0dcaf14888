// The real browser launcher: the opener program started as a child whose exit is watched
// through a process descriptor, so the window's thread never waits for it.
#include "desktop_url_opener.h"

#include <QSocketNotifier>
#include <QString>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include "base/log_categories.h"

extern char** environ;

namespace qtx {

struct DesktopUrlOpener::Launch {
  pid_t pid = -1;
  int pidfd = -1;
  std::string address;
  std::unique_ptr<QSocketNotifier> exited;
};

DesktopUrlOpener::DesktopUrlOpener(std::string program) : program_(std::move(program)) {}

DesktopUrlOpener::~DesktopUrlOpener() {
  for (const auto& launch : launches_) close(launch->pidfd);
}

bool DesktopUrlOpener::Open(const std::string& address) {
  qCDebug(lcLinks).noquote() << "opening" << QString::fromStdString(address);
  std::string program = program_;
  std::string argument = address;
  char* argv[] = {program.data(), argument.data(), nullptr};
  pid_t pid = -1;
  const int error = posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv, environ);
  if (error != 0) {
    qCDebug(lcLinks).noquote() << "cannot start" << QString::fromStdString(program) << ":"
                               << QString::fromLocal8Bit(std::strerror(error));
    return false;
  }
  auto launch = std::make_unique<Launch>();
  launch->pid = pid;
  launch->address = address;
  launch->pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
  // Without a process descriptor (a kernel before 5.3) the outcome cannot be watched.
  if (launch->pidfd < 0) return true;
  launch->exited = std::make_unique<QSocketNotifier>(launch->pidfd, QSocketNotifier::Read);
  Launch* const watched = launch.get();
  QObject::connect(launch->exited.get(), &QSocketNotifier::activated, launch->exited.get(),
                   [this, watched] { Finished(*watched); });
  launches_.push_back(std::move(launch));
  return true;
}

void DesktopUrlOpener::Finished(Launch& launch) {
  int status = 0;
  const pid_t reaped = waitpid(launch.pid, &status, WNOHANG);
  if (reaped == 0) return;  // not yet: the descriptor said so too early
  const bool opened = reaped == launch.pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  const std::string address = launch.address;
  launch.exited->setEnabled(false);
  close(launch.pidfd);
  // The notifier is inside its own signal: it goes later, with its launch.
  launch.exited.release()->deleteLater();
  std::erase_if(launches_, [&launch](const auto& l) { return l.get() == &launch; });
  if (opened) return;
  qCDebug(lcLinks).noquote() << QString::fromStdString(program_) << "could not open"
                             << QString::fromStdString(address);
  if (failed_) failed_(address);
}

}  // namespace qtx
