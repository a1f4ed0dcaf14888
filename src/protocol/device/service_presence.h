// Whether a receiver service serves a device now: the window then leaves the receiver's messages
// on when it closes, so the service's clients keep their stream.
#pragma once

#include <string>

namespace qtx {

class ServicePresence {
 public:
  virtual ~ServicePresence() = default;
  virtual bool Serves(const std::string& serial) = 0;
};

}  // namespace qtx
