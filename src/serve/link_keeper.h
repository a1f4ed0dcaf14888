// Removes the service's links when the service dies without removing them itself (SIGKILL, a
// crash): a small process of its own holds the read end of a pipe from the service, learns
// each link and its terminal through it, and at end of file (the service gone, however) removes
// the links that still name those terminals, before the kernel can hand their numbers on.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

namespace qtx::serve {

class LinkKeeper {
 public:
  // Starts program with arguments as the keeper, its standard input the pipe. nullptr, with the
  // reason in error, when it cannot be started.
  static std::unique_ptr<LinkKeeper> Start(const std::string& program, const std::string& keeperArgument,
                                           std::string& error);
  // Closes the pipe: the keeper removes what is left and ends.
  ~LinkKeeper();
  LinkKeeper(const LinkKeeper&) = delete;
  LinkKeeper& operator=(const LinkKeeper&) = delete;

  // From now on, link is removed if it still names terminal when the service is gone.
  void Keep(const std::string& link, const std::string& terminal);
  pid_t Pid() const { return pid_; }

 private:
  LinkKeeper(int pipe, pid_t pid) : pipe_(pipe), pid_(pid) {}
  int pipe_;
  pid_t pid_;
};

// The keeper's side: reads "link\0terminal\0" pairs from fd until end of file, then removes each
// link that still names its terminal. Ignores the signals that stop the service, so it outlives
// it. Returns 0.
int RunLinkKeeper(int fd);

}  // namespace qtx::serve
