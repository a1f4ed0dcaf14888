// Plug events of hidraw interfaces from the kernel's device manager (libudev), watched through
// a socket notifier: whether an interface may have come or gone since the last enumeration.
#pragma once

#include <QObject>
#include <chrono>
#include <memory>
#include <vector>

#include "hidraw_paths.h"

class QSocketNotifier;
struct udev;
struct udev_monitor;

namespace qtx {

class HidrawPlugMonitor final : public QObject {
  Q_OBJECT

 public:
  // Needs the thread's event dispatcher (a QCoreApplication) for its socket notifier.
  HidrawPlugMonitor();
  ~HidrawPlugMonitor() override;
  HidrawPlugMonitor(const HidrawPlugMonitor&) = delete;
  HidrawPlugMonitor& operator=(const HidrawPlugMonitor&) = delete;

  // False when the monitor could not be set up: every search then walks.
  bool Watching() const { return monitor_ != nullptr; }
  // Whether a search should walk (device/search_walk_rule.h); familyCallFailed: a call on one of
  // the family's interfaces failed since the last enumeration.
  bool WalkDue(bool familyCallFailed);
  // The interfaces were enumerated just now.
  void Enumerated();

 private:
  void TakeEvents();

  udev* udev_ = nullptr;
  udev_monitor* monitor_ = nullptr;
  std::unique_ptr<QSocketNotifier> notifier_;
  bool eventSinceEnumeration_ = true;
  // Plug events may not reach a process in a container, from the device manager or the kernel:
  // every 2 s the kernel's list of nodes is read, and a change from the list at the last
  // enumeration walks.
  std::vector<FolderEntry> nodesAtEnumeration_;
  // The last enumeration, or the last reading of the node list that found no change.
  std::chrono::steady_clock::time_point lastLook_{};
};

}  // namespace qtx
