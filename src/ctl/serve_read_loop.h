// Drives a ServeService on the event loop: each device is read when its descriptor polls
// readable, so the read returns as its report arrives, around its receiver's epochs, and in
// batches on a timer between them (ctl/read_pacer.h); everything else runs every
// kServeHousekeepingMs. A device whose platform offers no descriptor is read on a 10 ms tick,
// as the window's poll loop reads.
#pragma once

#include <QSocketNotifier>
#include <QTimer>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qtx::ctl {

class ServeService;

inline constexpr int kServeTickMs = 10;

class ServeReadLoop {
 public:
  // afterEvent runs after every housekeeping round and after a read that lost its device (the
  // status line, for one).
  ServeReadLoop(ServeService& service, std::function<void()> afterEvent);
  ~ServeReadLoop();
  ServeReadLoop(const ServeReadLoop&) = delete;
  ServeReadLoop& operator=(const ServeReadLoop&) = delete;

  void Start();
  // No read or housekeeping runs after this.
  void Stop();

 private:
  struct Watched {
    std::string serial;
    int descriptor = -1;
    std::unique_ptr<QSocketNotifier> notifier;
    std::unique_ptr<QTimer> batch;  // the next batch read while the device is quiet
  };

  // Watches the descriptors of the devices attached now, and only those.
  void Sync();
  void Unwatch(Watched& watched);
  // One read of the watched device, then the wait for the next: its descriptor or a batch timer.
  void ReadWatched(const std::string& serial, bool followed);
  Watched* FindWatched(const std::string& serial);
  void TickDevicesWithoutDescriptor();
  void AfterEvent();

  ServeService& service_;
  std::function<void()> afterEvent_;
  QTimer housekeeping_;
  QTimer tick_;
  std::vector<Watched> watched_;
  // Notifiers no longer watched, disabled: one may be running its signal now, so they are
  // deleted at the next housekeeping round or with the loop.
  std::vector<std::unique_ptr<QSocketNotifier>> retired_;
  std::vector<std::unique_ptr<QTimer>> retiredTimers_;
  std::vector<std::string> ticked_;  // attached devices that offer no descriptor
  bool running_ = false;
};

}  // namespace qtx::ctl
