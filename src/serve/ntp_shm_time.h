// The NTP shared-memory reference-clock record read by ntpd, ntpsec and chronyd's SHM driver:
// System V segment key 0x4e545030 + unit, 96 bytes on 64-bit Linux, written in mode 1 (the
// reader keeps a sample only when count is the same before and after its copy and valid is set).
#pragma once

#include <cstddef>
#include <cstdint>

#include "time_sample.h"

namespace qtx::serve {

inline constexpr int32_t kNtpShmKeyBase = 0x4e545030;  // "NTP0"
// log2 of the sample's precision in seconds: 2^-10 s, about 1 ms, what USB delivery allows.
inline constexpr int32_t kNtpShmPrecision = -10;

struct NtpShmTime {
  int32_t mode;
  int32_t count;
  int64_t clockTimeStampSec;  // the reference (receiver) time
  int32_t clockTimeStampUSec;
  int64_t receiveTimeStampSec;  // the host clock when the sample was taken
  int32_t receiveTimeStampUSec;
  int32_t leap;
  int32_t precision;
  int32_t nsamples;
  int32_t valid;
  uint32_t clockTimeStampNSec;
  uint32_t receiveTimeStampNSec;
  int32_t dummy[8];
};
static_assert(sizeof(NtpShmTime) == 96);
static_assert(offsetof(NtpShmTime, clockTimeStampSec) == 8);
static_assert(offsetof(NtpShmTime, receiveTimeStampSec) == 24);
static_assert(offsetof(NtpShmTime, leap) == 36);
static_assert(offsetof(NtpShmTime, valid) == 48);
static_assert(offsetof(NtpShmTime, clockTimeStampNSec) == 52);
static_assert(offsetof(NtpShmTime, receiveTimeStampNSec) == 56);

// Mode 1: valid cleared and count raised before the fields, count raised and valid set after.
void WriteNtpShmSample(volatile NtpShmTime& record, const TimeSample& sample);

// Units 0 and 1 are root's by convention (0600); 2 and up may be written by anyone (0666).
int NtpShmPermissions(int unit);

}  // namespace qtx::serve
