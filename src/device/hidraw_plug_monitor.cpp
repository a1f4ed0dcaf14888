// The hidraw monitor: udev's netlink monitor filtered to the hidraw subsystem.
#include "device/hidraw_plug_monitor.h"

#include <QSocketNotifier>
#include <libudev.h>

namespace qtx {

HidrawPlugMonitor::HidrawPlugMonitor() {
  udev_ = udev_new();
  if (udev_ == nullptr) return;
  udev_monitor* monitor = udev_monitor_new_from_netlink(udev_, "udev");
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
  while (udev_device* device = udev_monitor_receive_device(monitor_)) {
    udev_device_unref(device);
    eventSinceEnumeration_ = true;
  }
}

bool HidrawPlugMonitor::WalkDue() {
  if (!Watching()) return true;
  return eventSinceEnumeration_ ||
         std::chrono::steady_clock::now() - lastEnumeration_ >= kRewalkAfter;
}

void HidrawPlugMonitor::Enumerated() {
  eventSinceEnumeration_ = false;
  lastEnumeration_ = std::chrono::steady_clock::now();
}

}  // namespace qtx
