// The one-line operating-system text of the diagnostics report, built from a version record.
#include "diag/os_version_text.h"

namespace qtx {
namespace {

struct NamePair {
  const char* server;
  const char* workstation;
};

// A record whose wProductType was left at its default 0 picks the server name, since just the
// workstation value 1 picks the other.
const char* Pick(const NamePair& names, const OsVersionRecord& record) {
  return IsServerProduct(record) == kSet ? names.server : names.workstation;
}

// Returns pointers to string constants, so the result outlives record. Majors 3, 4, 10 and 11
// ignore the minor number; 5 and 6 need it, and a minor without a row gives
// kUnrecognizedVersionText.
const char* TableName(const OsVersionRecord& record) {
  const uint32_t major = record.dwMajorVersion;
  const uint32_t minor = record.dwMinorVersion;
  switch (major) {
    case 3:
      return Pick({"Windows NT 3.5 Server", "Windows NT 3.5 Workstation"}, record);
    case 4:
      return Pick({"Windows NT 4.0 Server", "Windows NT 4.0 Workstation"}, record);
    case 5:
      switch (minor) {
        case 0:
          return Pick({"Windows 2000 Server", "Windows 2000 Workstation"}, record);
        case 1:
          // XP tells its editions by the suite mask alone.
          return (record.wSuiteMask & kSuitePersonal) != 0 ? "Windows XP Home Edition"
                                                            : "Windows XP Professional";
        case 2:
          return Pick({"Windows Server 2003", "Windows XP 64-bit Edition"}, record);
        default:
          return kUnrecognizedVersionText;
      }
    case 6:
      switch (minor) {
        case 0:
          return Pick({"Windows Server 2008", "Windows Vista"}, record);
        case 1:
          return Pick({"Windows Server 2008 R2", "Windows 7"}, record);
        case 2:
          return Pick({"Windows Server 2012", "Windows 8"}, record);
        case 3:
          return Pick({"Windows Server 2012 R2", "Windows 8.1"}, record);
        default:
          return kUnrecognizedVersionText;
      }
    // For a workstation, build 19045 gives "Windows 10" and 22000 gives "Windows 11". A build of
    // 2^31 or more turns negative in the cast and lands on the lower side.
    case 10:
      // Windows 11 still reports major 10; the build tells them apart, compared signed.
      if (static_cast<int32_t>(record.dwBuildNumber) < kFirstWindows11Build) {
        return Pick({"Windows Server 2016", "Windows 10"}, record);
      }
      return Pick({"Windows Server 2016", "Windows 11"}, record);
    case 11:
      return "Windows 11";
    default:
      return kUnrecognizedVersionText;
  }
}

}  // namespace

// systemName has to be tested before the table: a Linux record with kernel 6.1 and the workstation
// type would otherwise be named "Windows 7".
std::string WindowsProductName(const OsVersionRecord& record) {
  if (!record.systemName.empty()) return record.systemName;
  return TableName(record);
}

// Both numbers are read as signed, so 0xFFFF becomes -1 and counts as no service pack. A minor
// number without a major one is dropped. The leading space belongs to the result, which lets
// OsVersionText join the parts without testing for an empty one: 3 and 0 give " SP3", 3 and 1 give
// " SP3.1".
std::string ServicePackText(const OsVersionRecord& record) {
  const auto major = static_cast<int16_t>(record.wServicePackMajor);
  const auto minor = static_cast<int16_t>(record.wServicePackMinor);
  if (major <= 0) return {};
  std::string text = " SP" + std::to_string(major);
  if (minor > 0) text += "." + std::to_string(minor);
  return text;
}

std::string VersionNumberText(const OsVersionRecord& record) {
  return std::to_string(record.dwMajorVersion) + "." + std::to_string(record.dwMinorVersion) +
         "." + std::to_string(record.dwBuildNumber);
}

Flag IsServerProduct(const OsVersionRecord& record) {
  return record.wProductType != kProductWorkstation ? kSet : kClear;
}

// The status decides first, and after a failure record is not read, so it may be partly filled. A
// workstation with 6.1, build 7601 and service pack 1 gives "Windows 7 SP1 (v6.1.7601)".
std::string OsVersionText(int32_t status, const OsVersionRecord& record) {
  if (status != 0) return kOsVersionFailedText;
  return WindowsProductName(record) + ServicePackText(record) + " (v" +
         VersionNumberText(record) + ")";
}

}  // namespace qtx
