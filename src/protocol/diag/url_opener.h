// Opening a web address in the user's default browser.
#pragma once

#include <functional>
#include <string>

namespace qtx {

class UrlOpener {
 public:
  using FailureHandler = std::function<void(const std::string& address)>;

  virtual ~UrlOpener() = default;
  // Hands address to the desktop to be opened; does not wait for the browser. False when no
  // opener could be started for it.
  virtual bool Open(const std::string& address) = 0;
  // Runs handler, on the caller's thread, for an address whose opener started but then failed
  // (no browser configured, the browser would not start). An opener that cannot tell never runs it.
  virtual void SetLaterFailureHandler(FailureHandler handler) { (void)handler; }
};

}  // namespace qtx
