// The real browser launcher: hands a web address to the desktop.
#pragma once

#include <string>

#include "diag/url_opener.h"

namespace qtx {

class DesktopUrlOpener final : public UrlOpener {
 public:
  // address is taken as already percent-encoded and opened without waiting for the browser.
  bool Open(const std::string& address) override;
};

}  // namespace qtx
