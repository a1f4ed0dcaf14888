// The real browser launcher: hands a web address to the desktop's opener program (xdg-open)
// and watches its exit without waiting for it, so a failure of any kind is told.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "diag/url_opener.h"

namespace qtx {

class DesktopUrlOpener final : public UrlOpener {
 public:
  // program is looked up in PATH.
  explicit DesktopUrlOpener(std::string program = "xdg-open");
  // Stops watching; an opener still running is left to finish on its own.
  ~DesktopUrlOpener() override;
  DesktopUrlOpener(const DesktopUrlOpener&) = delete;
  DesktopUrlOpener& operator=(const DesktopUrlOpener&) = delete;

  // address is passed on exactly as given (already percent-encoded). False when the program
  // cannot be started (not installed).
  bool Open(const std::string& address) override;
  void SetLaterFailureHandler(FailureHandler handler) override { failed_ = std::move(handler); }

 private:
  struct Launch;
  void Finished(Launch& launch);

  std::string program_;
  FailureHandler failed_;
  std::vector<std::unique_ptr<Launch>> launches_;
};

}  // namespace qtx
