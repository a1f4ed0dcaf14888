// The keeper process and the service's end of its pipe.
#include "link_keeper.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <string_view>
#include <vector>

extern char** environ;

namespace qtx::serve {

std::unique_ptr<LinkKeeper> LinkKeeper::Start(const std::string& program, const std::string& keeperArgument,
                                              std::string& error) {
  // A keeper that was killed must not take the service with it when the next link is told.
  std::signal(SIGPIPE, SIG_IGN);
  std::array<int, 2> ends{};
  if (::pipe2(ends.data(), O_CLOEXEC) != 0) {
    error = std::string("cannot start the link keeper: ") + std::strerror(errno);
    return nullptr;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, ends[0], STDIN_FILENO);
  std::string name = "qtx-gpsdoctl";
  std::string command = "serve";
  std::string argument = keeperArgument;
  std::array<char*, 4> argv{name.data(), command.data(), argument.data(), nullptr};
  pid_t pid = 0;
  const int failed = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(ends[0]);
  if (failed != 0) {
    ::close(ends[1]);
    error = "cannot start the link keeper " + program + ": " + std::strerror(failed);
    return nullptr;
  }
  return std::unique_ptr<LinkKeeper>(new LinkKeeper(ends[1], pid));
}

LinkKeeper::~LinkKeeper() {
  ::close(pipe_);
  // It ends at once now; collected so that no zombie is left.
  int status = 0;
  while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
}

void LinkKeeper::Keep(const std::string& link, const std::string& terminal) {
  std::string record = link;
  record += '\0';
  record += terminal;
  record += '\0';
  // A record is far below PIPE_BUF, so it arrives whole; the keeper reads as it comes.
  const ssize_t written = ::write(pipe_, record.data(), record.size());
  static_cast<void>(written);
}

int RunLinkKeeper(int fd) {
  for (int signalNumber : {SIGINT, SIGTERM, SIGHUP, SIGUSR1, SIGUSR2, SIGPIPE}) std::signal(signalNumber, SIG_IGN);
  std::string received;
  std::array<char, 4096> buffer{};
  for (;;) {
    const ssize_t n = ::read(fd, buffer.data(), buffer.size());
    if (n > 0) {
      received.append(buffer.data(), static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    break;
  }
  std::vector<std::string_view> fields;
  for (std::size_t at = 0, end; (end = received.find('\0', at)) != std::string::npos; at = end + 1) {
    fields.emplace_back(std::string_view(received).substr(at, end - at));
  }
  for (std::size_t i = 0; i + 1 < fields.size(); i += 2) {
    const std::string link(fields[i]);
    std::array<char, 4096> target{};
    const ssize_t length = ::readlink(link.c_str(), target.data(), target.size() - 1);
    if (length > 0 && std::string_view(target.data(), static_cast<std::size_t>(length)) == fields[i + 1]) {
      ::unlink(link.c_str());
    }
  }
  return 0;
}

}  // namespace qtx::serve
