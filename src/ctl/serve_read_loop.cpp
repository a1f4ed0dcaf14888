// The service's reads as the devices' reports arrive.
#include "serve_read_loop.h"

#include <QSocketNotifier>
#include <algorithm>

#include "read_pacer.h"
#include "serve_service.h"

namespace qtx::ctl {

ServeReadLoop::ServeReadLoop(ServeService& service, std::function<void()> afterEvent)
    : service_(service), afterEvent_(std::move(afterEvent)) {
  housekeeping_.setInterval(static_cast<int>(kServeHousekeepingMs));
  tick_.setInterval(kServeTickMs);
  QObject::connect(&housekeeping_, &QTimer::timeout, [this] {
    // Retired notifiers and timers are destroyed here because this runs in the housekeeping
    // timer's signal, so none of them is the sender of the signal now being handled.
    retired_.clear();
    retiredTimers_.clear();
    service_.Housekeep();
    AfterEvent();
  });
  QObject::connect(&tick_, &QTimer::timeout, [this] { TickDevicesWithoutDescriptor(); });
}

ServeReadLoop::~ServeReadLoop() {
  Stop();
  retired_.clear();
  retiredTimers_.clear();
}

void ServeReadLoop::Start() {
  running_ = true;
  housekeeping_.start();
  Sync();
}

void ServeReadLoop::Stop() {
  // Cleared first, so that a read still on the stack when Stop is called finds AfterEvent doing
  // nothing and cannot start watching again.
  running_ = false;
  housekeeping_.stop();
  tick_.stop();
  for (Watched& watched : watched_) Unwatch(watched);
  watched_.clear();
  ticked_.clear();
}

// Moving both pointers out leaves the entry with null ones: FindWatched passes over it, and the
// caller must erase it or clear the list.
void ServeReadLoop::Unwatch(Watched& watched) {
  watched.notifier->setEnabled(false);
  watched.batch->stop();
  retired_.push_back(std::move(watched.notifier));
  retiredTimers_.push_back(std::move(watched.batch));
}

ServeReadLoop::Watched* ServeReadLoop::FindWatched(const std::string& serial) {
  for (Watched& watched : watched_) {
    if (watched.serial == serial && watched.notifier) return &watched;
  }
  return nullptr;
}

void ServeReadLoop::ReadWatched(const std::string& serial, bool followed) {
  if (!service_.ReadDevice(serial, followed)) {
    AfterEvent();  // gone: the loop stops watching it
    return;
  }
  // Looked up by serial after the read, since entries of watched_ move when the vector grows or is
  // erased from.
  Watched* watched = FindWatched(serial);
  if (watched == nullptr) return;
  const std::optional<int64_t> quiet = service_.QuietForMs(serial);
  // Exactly one of the two wakes the next read. With 40 ms of quiet the notifier is off and the
  // timer fires once after 40 ms; with no quiet value the timer stops and the descriptor wakes the
  // loop.
  watched->notifier->setEnabled(!quiet);
  if (quiet) {
    watched->batch->start(static_cast<int>(*quiet));
  } else {
    watched->batch->stop();
  }
}

void ServeReadLoop::AfterEvent() {
  if (!running_) return;
  Sync();
  if (afterEvent_) afterEvent_();
}

void ServeReadLoop::TickDevicesWithoutDescriptor() {
  bool changed = false;
  // Goes over a copy, so a change to ticked_ during a read cannot invalidate the iteration.
  for (const std::string& serial : std::vector<std::string>(ticked_)) {
    // ReadDevice stands left of the ||, so the remaining devices are still read after one has been
    // lost.
    changed = !service_.ReadDevice(serial) || changed;
  }
  if (changed) AfterEvent();
}

void ServeReadLoop::Sync() {
  const std::vector<std::pair<std::string, int>> wanted = service_.ReadDescriptors();
  // Serial and descriptor must both match: a device that came back under another descriptor loses
  // its old notifier and gets a new one below.
  auto isWanted = [&wanted](const Watched& w) {
    return std::find(wanted.begin(), wanted.end(), std::pair(w.serial, w.descriptor)) != wanted.end();
  };
  for (Watched& watched : watched_) {
    if (!isWanted(watched)) Unwatch(watched);
  }
  std::erase_if(watched_, [](const Watched& w) { return w.notifier == nullptr; });
  ticked_.clear();
  for (const auto& entry : wanted) {
    const std::string& serial = entry.first;
    const int descriptor = entry.second;
    // A negative descriptor cannot be given to a notifier, so the device is read on the tick
    // instead.
    if (descriptor < 0) {
      ticked_.push_back(serial);
      continue;
    }
    const bool known = std::any_of(watched_.begin(), watched_.end(), [&](const Watched& w) {
      return w.serial == serial && w.descriptor == descriptor;
    });
    // A known entry keeps its notifier and timer as they are, so a batch wait under way is not cut
    // short by a Sync.
    if (known) continue;
    auto notifier = std::make_unique<QSocketNotifier>(descriptor, QSocketNotifier::Read);
    auto batch = std::make_unique<QTimer>();
    batch->setSingleShot(true);
    // A read that leaves the device attached changes nothing the loop or the status shows.
    QObject::connect(notifier.get(), &QSocketNotifier::activated,
                     [this, serial = serial] { ReadWatched(serial, true); });
    QObject::connect(batch.get(), &QTimer::timeout,
                     [this, serial = serial] { ReadWatched(serial, false); });
    watched_.push_back(Watched{serial, descriptor, std::move(notifier), std::move(batch)});
  }
  if (ticked_.empty()) {
    tick_.stop();
  } else if (!tick_.isActive()) {
    tick_.start();
  }
}

}  // namespace qtx::ctl
