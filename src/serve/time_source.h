// A served receiver as a time source: each solution with a valid, fully resolved UTC becomes one
// sample, corrected by the configured delivery delay, for chronyd's SOCK socket and the NTP
// shared memory when they are configured; the delay and the last offset go to the metrics.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "chrony_sock_client.h"
#include "delivery_delay_histogram.h"
#include "log_priority.h"
#include "ntp_shm_segment.h"
#include "gnss/nav_messages.h"

namespace qtx::serve {

struct TimeSourceSettings {
  std::optional<std::string> chronySocket;  // --chrony-sock
  std::optional<int> ntpShmUnit;            // --ntp-shm
  double correctionSeconds = 0;             // --time-offset, added to every offset
};

class TimeSource {
 public:
  // say gets a line for the log and its priority: a daemon that went away (a warning), or came
  // back (a notice).
  using Say = std::function<void(const std::string&, LogPriority)>;
  TimeSource(double correctionSeconds, Say say);
  // For a log that keeps no priorities.
  TimeSource(double correctionSeconds, std::function<void(const std::string&)> say);
  // Opens the daemons' channels of settings; false, with the reason, when one cannot be opened.
  bool OpenOutputs(const TimeSourceSettings& settings, std::string& error);

  // A NAV-PVT that arrived at arrivalUnixNs (the host clock).
  void OnNavPvt(const NavPvt& pvt, int64_t arrivalUnixNs);

  std::optional<double> LastOffsetSeconds() const { return lastOffsetSeconds_; }
  const DeliveryDelayHistogram& DeliveryDelays() const { return delays_; }
  uint64_t Samples() const { return samples_; }  // solutions that became samples

 private:
  double correctionSeconds_;
  Say say_;
  std::unique_ptr<ChronySockClient> chrony_;
  std::unique_ptr<NtpShmSegment> shm_;
  std::optional<double> lastOffsetSeconds_;
  DeliveryDelayHistogram delays_;
  uint64_t samples_ = 0;
};

}  // namespace qtx::serve
