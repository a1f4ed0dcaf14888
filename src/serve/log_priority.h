// Syslog priorities on the service's log lines, so that errors stand out under journald.
#pragma once

#include <string>

namespace qtx::serve {

enum class LogPriority { kError = 3, kWarning = 4, kNotice = 5, kInfo = 6 };

// "<3>" to "<6>" (as sd-daemon(3) prefixes lines) when standard error is the journal's
// stream (JOURNAL_STREAM names its device and inode), else nothing.
std::string LogPrefix(LogPriority priority);

// Whether JOURNAL_STREAM ("DEVICE:INODE") names the file with these numbers.
bool JournalStreamNames(const char* journalStream, unsigned long long device, unsigned long long inode);

}  // namespace qtx::serve
