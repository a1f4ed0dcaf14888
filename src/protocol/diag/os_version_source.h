// The running operating system's version record.
#pragma once

#include <cstdint>
#include <string>

namespace qtx {

// The members of the platform's version record (RTL_OSVERSIONINFOEXW) that the version text
// uses. Where the platform has no such record (Linux and others), systemName carries the
// system's own name, which stands in for the product name; the numbers are the kernel's.
struct OsVersionRecord {
  uint32_t dwOSVersionInfoSize = 0;
  uint32_t dwMajorVersion = 0;
  uint32_t dwMinorVersion = 0;
  uint32_t dwBuildNumber = 0;
  uint32_t dwPlatformId = 0;
  uint16_t wServicePackMajor = 0;
  uint16_t wServicePackMinor = 0;
  uint16_t wSuiteMask = 0;
  uint8_t wProductType = 0;
  uint8_t wReserved = 0;
  std::string systemName;
};

class OsVersionSource {
 public:
  virtual ~OsVersionSource() = default;
  // Fills record for the running system. Returns a status: 0 on success.
  virtual int32_t GetVersion(OsVersionRecord& record) = 0;
};

}  // namespace qtx
