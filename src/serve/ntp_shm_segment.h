// The attached System V segment of one NTP shared-memory unit. The segment is left in place when
// the service stops: a running ntpd or chronyd stays attached to it and sees the next instance's
// samples without a restart.
#pragma once

#include <memory>
#include <string>

#include "ntp_shm_time.h"

namespace qtx::serve {

inline constexpr int kNtpShmMaxUnit = 255;

class NtpShmSegment {
 public:
  // Creates the unit's segment (permissions as NtpShmPermissions) or attaches to the one there;
  // nullptr, with the reason, when it cannot.
  static std::unique_ptr<NtpShmSegment> Open(int unit, std::string& error);
  ~NtpShmSegment();
  NtpShmSegment(const NtpShmSegment&) = delete;
  NtpShmSegment& operator=(const NtpShmSegment&) = delete;

  void Write(const TimeSample& sample) { WriteNtpShmSample(*record_, sample); }
  int Unit() const { return unit_; }

 private:
  NtpShmSegment(int unit, volatile NtpShmTime* record) : unit_(unit), record_(record) {}

  int unit_;
  volatile NtpShmTime* record_;
};

}  // namespace qtx::serve
