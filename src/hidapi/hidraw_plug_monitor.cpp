// The hidraw monitor: udev's netlink monitor filtered to the hidraw subsystem.
#include "hidraw_plug_monitor.h"

#include <unistd.h>

#include <QSocketNotifier>
#include <cerrno>
#include <libudev.h>

#include "device/search_walk_rule.h"

namespace qtx {

namespace {

// The device manager's control socket exists while it runs.
bool DeviceManagerRuns() { return access("/run/udev/control", F_OK) == 0; }

}  // namespace

HidrawPlugMonitor::HidrawPlugMonitor() {
  udev_ = udev_new();
  if (udev_ == nullptr) return;
  // The device manager announces an interface once its node is ready for use; without one, the
  // kernel's announcement is all there is (its node is then made by the kernel itself).
  udev_monitor* monitor =
      udev_monitor_new_from_netlink(udev_, DeviceManagerRuns() ? "udev" : "kernel");
  if (monitor == nullptr) return;
  if (udev_monitor_filter_add_match_subsystem_devtype(monitor, "hidraw", nullptr) < 0 ||
      udev_monitor_enable_receiving(monitor) < 0 || udev_monitor_get_fd(monitor) < 0) {
    udev_monitor_unref(monitor);
    return;
  }
  monitor_ = monitor;
  notifier_ = std::make_unique<QSocketNotifier>(udev_monitor_get_fd(monitor_),
                                                QSocketNotifier::Read);
  connect(notifier_.get(), &QSocketNotifier::activated, this, [this] { TakeEvents(); });
}

HidrawPlugMonitor::~HidrawPlugMonitor() {
  notifier_.reset();
  if (monitor_ != nullptr) udev_monitor_unref(monitor_);
  if (udev_ != nullptr) udev_unref(udev_);
}

void HidrawPlugMonitor::TakeEvents() {
  // The socket is non-blocking: every queued event is taken, so the notifier quietens.
  for (;;) {
    errno = 0;
    udev_device* const device = udev_monitor_receive_device(monitor_);
    if (device == nullptr) break;
    udev_device_unref(device);
    eventSinceEnumeration_ = true;
  }
  // Anything but "nothing more queued" (an overrun of the socket's buffer above all) may have
  // lost events: the next search walks.
  if (errno != 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
    eventSinceEnumeration_ = true;
  }
}

bool HidrawPlugMonitor::WalkDue(bool familyCallFailed) {
  const auto now = std::chrono::steady_clock::now();
  // No watch is trusted blindly: a device manager's events, like the kernel's, may not reach a
  // process in a container, so every watch counts as possibly deaf.
  const SearchWalkSignals seen{
      Watching(), eventSinceEnumeration_, familyCallFailed, true,
      std::chrono::duration_cast<std::chrono::milliseconds>(now - lastLook_)};
  if (!SearchWalkDue(seen)) return false;
  if (!seen.watching || seen.eventSinceWalk || seen.familyCallFailed) return true;
  // Only the possibly deaf watch asks: the node list, a few system calls, decides whether the
  // enumeration (and the walk opening every interface) is worth doing.
  lastLook_ = now;
  return FolderEntries(kHidrawClassFolder) != nodesAtEnumeration_;
}

void HidrawPlugMonitor::Enumerated() {
  eventSinceEnumeration_ = false;
  // Read before the enumeration: a node that comes or goes meanwhile only costs one walk more.
  nodesAtEnumeration_ = FolderEntries(kHidrawClassFolder);
  lastLook_ = std::chrono::steady_clock::now();
}

}  // namespace qtx
