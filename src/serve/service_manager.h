// Tells the service manager (systemd, Type=notify) how the service is doing. Outside a service
// (no NOTIFY_SOCKET) every call does nothing.
#pragma once

#include <string>

namespace qtx::serve {

class ServiceManager {
 public:
  virtual ~ServiceManager() = default;
  virtual void Ready(const std::string& status) = 0;
  virtual void Status(const std::string& status) = 0;
  virtual void Stopping() = 0;
};

// Through libsystemd's sd_notify.
class SystemdServiceManager final : public ServiceManager {
 public:
  void Ready(const std::string& status) override;
  void Status(const std::string& status) override;
  void Stopping() override;
};

}  // namespace qtx::serve
