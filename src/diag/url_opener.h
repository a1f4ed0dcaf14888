// Opening a web address in the user's default browser.
#pragma once

#include <string>

namespace qtx {

class UrlOpener {
 public:
  virtual ~UrlOpener() = default;
  // Hands address to the desktop to be opened; does not wait for the browser.
  virtual void Open(const std::string& address) = 0;
};

}  // namespace qtx
