// Opening a web address in the user's default browser.
#pragma once

#include <string>

namespace qtx {

class UrlOpener {
 public:
  virtual ~UrlOpener() = default;
  // Hands address to the desktop to be opened; does not wait for the browser. False when no
  // browser could be started for it.
  virtual bool Open(const std::string& address) = 0;
};

}  // namespace qtx
