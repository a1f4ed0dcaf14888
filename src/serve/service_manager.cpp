// The sd_notify messages of the service's life: ready, status lines, stopping.
#include "service_manager.h"

#include <systemd/sd-daemon.h>

namespace qtx::serve {
namespace {

// A status line is one line: a line feed would start another assignment.
std::string OneLine(std::string text) {
  for (char& c : text) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  return text;
}

}  // namespace

void SystemdServiceManager::Ready(const std::string& status) {
  sd_notify(0, ("READY=1\nSTATUS=" + OneLine(status)).c_str());
}

void SystemdServiceManager::Status(const std::string& status) {
  sd_notify(0, ("STATUS=" + OneLine(status)).c_str());
}

void SystemdServiceManager::Stopping() { sd_notify(0, "STOPPING=1"); }

}  // namespace qtx::serve
