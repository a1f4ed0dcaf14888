// Syslog priorities on the service's log lines, so that errors stand out under journald.
#pragma once

#include <QtGlobal>
#include <string>

namespace qtx::serve {

enum class LogPriority { kError = 3, kWarning = 4, kNotice = 5, kInfo = 6, kDebug = 7 };

// "<3>" to "<7>" (as sd-daemon(3) prefixes lines) when standard error is the journal's
// stream (JOURNAL_STREAM names its device and inode), else nothing.
std::string LogPrefix(LogPriority priority);

// The priority of a Qt message: critical and fatal ones are errors, then warnings, information
// and debugging.
LogPriority PriorityOfQtMessage(QtMsgType type);

// While it lives, Qt's own messages and the logging categories' carry their priority on the
// journal's stream; elsewhere they are written as before.
class QtMessagePriorities {
 public:
  QtMessagePriorities();
  ~QtMessagePriorities();
  QtMessagePriorities(const QtMessagePriorities&) = delete;
  QtMessagePriorities& operator=(const QtMessagePriorities&) = delete;
};

// Whether JOURNAL_STREAM ("DEVICE:INODE") names the file with these numbers.
bool JournalStreamNames(const char* journalStream, unsigned long long device, unsigned long long inode);

}  // namespace qtx::serve
