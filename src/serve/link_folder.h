// The folder that holds the service's pseudo-terminal links, checked as ssh checks its files: a
// folder another user could change would let that user point a reader at another terminal.
#pragma once

#include <string>
#include <vector>

namespace qtx::serve {

class LinkFolder {
 public:
  // Makes folder ready for links. A missing folder is created (0755) when its parent exists
  // and passes the checks, and with its missing parents only inside runtimeRoot (the runtime
  // directory). Then the folder must be owned by this process's user and writable by nobody
  // else, and each folder above it owned by root or this user and, when others may write to
  // it, sticky (as /tmp). False, with the reason in error, otherwise.
  bool Prepare(const std::string& folder, const std::string& runtimeRoot, std::string& error);

  // Removes the folders Prepare created, if they are empty by then.
  ~LinkFolder();

 private:
  std::vector<std::string> created_;  // outermost first
};

// The checks of Prepare on an existing folder, without creating anything.
bool IsSafeLinkFolder(const std::string& folder, std::string& error);

}  // namespace qtx::serve
