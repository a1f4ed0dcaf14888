// Plug events of hidraw interfaces from the kernel's device manager (libudev), watched through
// a socket notifier: whether an interface may have come or gone since the last enumeration.
#pragma once

#include <QObject>
#include <chrono>
#include <memory>

class QSocketNotifier;
struct udev;
struct udev_monitor;

namespace qtx {

class HidrawPlugMonitor final : public QObject {
  Q_OBJECT

 public:
  // A search walks again at the latest after this, for a missed event or an interface that
  // could not be opened.
  static constexpr std::chrono::milliseconds kRewalkAfter{2000};

  HidrawPlugMonitor();
  ~HidrawPlugMonitor() override;
  HidrawPlugMonitor(const HidrawPlugMonitor&) = delete;
  HidrawPlugMonitor& operator=(const HidrawPlugMonitor&) = delete;

  // False when the monitor could not be set up: every search then walks.
  bool Watching() const { return monitor_ != nullptr; }
  // An event arrived since the last enumeration, or kRewalkAfter has passed since it.
  bool WalkDue();
  // The interfaces were enumerated just now.
  void Enumerated();

 private:
  void TakeEvents();

  udev* udev_ = nullptr;
  udev_monitor* monitor_ = nullptr;
  std::unique_ptr<QSocketNotifier> notifier_;
  bool eventSinceEnumeration_ = true;
  std::chrono::steady_clock::time_point lastEnumeration_{};
};

}  // namespace qtx
