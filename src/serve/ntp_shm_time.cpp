// Writing one sample into the shared record with the count/valid protocol.
#include "ntp_shm_time.h"

#include <atomic>

namespace qtx::serve {
namespace {

constexpr int64_t kNsPerUs = 1000;

struct SplitTime {
  int64_t seconds;
  int32_t micros;
  uint32_t nanos;
};

SplitTime Split(int64_t unixNs) {
  const auto [seconds, ns] = SplitUnixNs(unixNs);
  return {seconds, static_cast<int32_t>(ns / kNsPerUs), static_cast<uint32_t>(ns)};
}

// The reader is another process: no store may move across the count and valid updates.
void Fence() { std::atomic_thread_fence(std::memory_order_seq_cst); }

}  // namespace

void WriteNtpShmSample(volatile NtpShmTime& record, const TimeSample& sample) {
  const SplitTime reference = Split(sample.referenceUnixNs);
  const SplitTime local = Split(sample.localUnixNs);
  record.valid = 0;
  record.count = record.count + 1;
  Fence();
  record.mode = 1;
  record.clockTimeStampSec = reference.seconds;
  record.clockTimeStampUSec = reference.micros;
  record.clockTimeStampNSec = reference.nanos;
  record.receiveTimeStampSec = local.seconds;
  record.receiveTimeStampUSec = local.micros;
  record.receiveTimeStampNSec = local.nanos;
  record.leap = static_cast<int32_t>(sample.leap);
  record.precision = kNtpShmPrecision;
  record.nsamples = 0;
  Fence();
  record.count = record.count + 1;
  record.valid = 1;
}

int NtpShmPermissions(int unit) { return unit <= 1 ? 0600 : 0666; }

}  // namespace qtx::serve
