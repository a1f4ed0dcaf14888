// The desktop's notifications, as the window tells of a lost and a returned signal or antenna.
#pragma once

#include <string>

namespace qtx {

class DesktopNotifier {
 public:
  virtual ~DesktopNotifier() = default;
  // Fire and forget: never waits for the notification service. summary and body are plain
  // text; a backend escapes what its service would read as markup.
  virtual void Notify(const std::string& summary, const std::string& body) = 0;
};

}  // namespace qtx
