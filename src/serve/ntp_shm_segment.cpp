// shmget and shmat for the NTP units.
#include "ntp_shm_segment.h"

#include <sys/ipc.h>
#include <sys/shm.h>

#include <cerrno>
#include <cstring>

namespace qtx::serve {

// Open checks the unit, derives the System V key from it, creates or finds the segment and
// attaches it; the returned object owns that attachment, and its destructor detaches without
// removing the segment.
std::unique_ptr<NtpShmSegment> NtpShmSegment::Open(int unit, std::string& error) {
  if (unit < 0 || unit > kNtpShmMaxUnit) {
    error = "NTP shared-memory unit " + std::to_string(unit) + " is not between 0 and " +
            std::to_string(kNtpShmMaxUnit);
    return nullptr;
  }
  const key_t key = static_cast<key_t>(kNtpShmKeyBase + unit);
  const int id = ::shmget(key, sizeof(NtpShmTime), IPC_CREAT | NtpShmPermissions(unit));
  if (id < 0) {
    // Saved at once, since building the message may itself change errno before the tests below.
    const int code = errno;
    error = "NTP shared-memory unit " + std::to_string(unit) + ": " + std::strerror(code);
    if (code == EACCES) error += " (units 0 and 1 are root's; another user created this one?)";
    if (code == EINVAL) error += " (a segment of another size has that key)";
    return nullptr;
  }
  void* address = ::shmat(id, nullptr, 0);
  // shmat signals failure with -1 cast to a pointer, not with null.
  if (address == reinterpret_cast<void*>(-1)) {
    error = "NTP shared-memory unit " + std::to_string(unit) + ": " + std::strerror(errno);
    return nullptr;
  }
  return std::unique_ptr<NtpShmSegment>(
      new NtpShmSegment(unit, static_cast<volatile NtpShmTime*>(address)));
}

NtpShmSegment::~NtpShmSegment() { ::shmdt(const_cast<NtpShmTime*>(record_)); }

}  // namespace qtx::serve
