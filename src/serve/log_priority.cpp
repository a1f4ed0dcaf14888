// Telling whether standard error goes to the journal.
#include "log_priority.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QString>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace qtx::serve {

bool JournalStreamNames(const char* journalStream, unsigned long long device, unsigned long long inode) {
  if (journalStream == nullptr) return false;
  // An exact text match: device 8 and inode 1234 match only "8:1234".
  return std::string_view(journalStream) == std::to_string(device) + ":" + std::to_string(inode);
}

std::string LogPrefix(LogPriority priority) {
  // Decided once: a program's standard error does not change its file under it.
  static const bool toJournal = [] {
    struct stat info {};
    // The variable alone proves nothing, since a child process inherits it even when its standard
    // error was redirected. The open file's own numbers must match as well.
    return ::fstat(STDERR_FILENO, &info) == 0 &&
           JournalStreamNames(std::getenv("JOURNAL_STREAM"), info.st_dev, info.st_ino);
  }();
  if (!toJournal) return {};
  return "<" + std::to_string(static_cast<int>(priority)) + ">";
}

LogPriority PriorityOfQtMessage(QtMsgType type) {
  switch (type) {
    case QtDebugMsg:
      return LogPriority::kDebug;
    case QtInfoMsg:
      return LogPriority::kInfo;
    case QtWarningMsg:
      return LogPriority::kWarning;
    case QtCriticalMsg:
    // Both leave the switch for the final return, which also covers a value outside the
    // enumeration.
    case QtFatalMsg:
      break;
  }
  return LogPriority::kError;
}

namespace {

// The handler that was active before ours, null until a QtMessagePriorities is constructed. There
// is one slot, so only one such object may live at a time: a second would store WriteWithPriority
// here, which would then call itself.
QtMessageHandler gPlainHandler = nullptr;

void WriteWithPriority(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  const std::string prefix = LogPrefix(PriorityOfQtMessage(type));
  if (prefix.empty() && gPlainHandler != nullptr) {
    gPlainHandler(type, context, message);
    return;
  }
  // Built as one string and written with one call, so that the prefix stays at the start of its
  // line when several threads log. Also reached with an empty prefix if there is no earlier
  // handler.
  const std::string line = prefix + qFormatLogMessage(type, context, message).toStdString() + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
  // Qt may abort the program once the handler returns from a fatal message, so nothing may be left
  // in the buffer.
  std::fflush(stderr);
}

}  // namespace

QtMessagePriorities::QtMessagePriorities() {
  gPlainHandler = qInstallMessageHandler(WriteWithPriority);
}

QtMessagePriorities::~QtMessagePriorities() { qInstallMessageHandler(gPlainHandler); }

}  // namespace qtx::serve
