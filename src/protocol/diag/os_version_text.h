// The one-line operating-system text of the diagnostics report, built from a version record.
#pragma once

#include <cstdint>
#include <string>

#include "base/flag.h"
#include "diag/os_version_source.h"

namespace qtx {

inline constexpr char kOsVersionFailedText[] = "Failed to retrieve Windows version";
inline constexpr char kUnrecognizedVersionText[] = "Unrecognized Version";
inline constexpr uint16_t kSuitePersonal = 0x0200;   // the XP home edition
inline constexpr uint8_t kProductWorkstation = 1;
inline constexpr int32_t kFirstWindows11Build = 22000;

// The product's name from the table of known versions, or record.systemName where the
// platform has no such record.
std::string WindowsProductName(const OsVersionRecord& record);
// " SP<major>" or " SP<major>.<minor>", empty without a service pack.
std::string ServicePackText(const OsVersionRecord& record);
// "<major>.<minor>.<build>" in decimal.
std::string VersionNumberText(const OsVersionRecord& record);
// kSet for every product type but the workstation, else kClear.
Flag IsServerProduct(const OsVersionRecord& record);
// The whole text for status and record as the version source returned them.
std::string OsVersionText(int32_t status, const OsVersionRecord& record);

}  // namespace qtx
