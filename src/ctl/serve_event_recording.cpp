/*
 * Sends each update to up to two places, a log writer on a folder and a journal callback, where a
 * failure of one does not keep the update from the other. Open sets up the log, and until it
 * succeeds Record uses the journal alone. The function from Sink holds a pointer to this object,
 * so it must not be called once the object is gone.
 */
#include "serve_event_recording.h"

#include "device_choice.h"
#include "journal_events.h"
#include "log_priority.h"

namespace qtx::ctl {

ServeEventRecording::ServeEventRecording(std::ostream& err, JournalSend journal)
    : err_(err), journal_(std::move(journal)) {}

ServeEventRecording::JournalSend ServeEventRecording::DefaultJournal() {
  return [](const events::EventUpdate& update) { return serve::SendEventToJournal(update); };
}

void ServeEventRecording::Open(const std::string& folder) {
  if (folder.empty()) {
    err_ << serve::LogPrefix(serve::LogPriority::kWarning)
         << "qtx-gpsdoctl serve: no state folder (set STATE_DIRECTORY, XDG_STATE_HOME or HOME); "
            "events go to the journal only\n";
    return;
  }
  log_ = std::make_unique<events::EventLogWriter>(folder);
  if (!log_->Open()) {
    err_ << serve::LogPrefix(serve::LogPriority::kWarning) << "qtx-gpsdoctl serve: event log: "
         << PrintableText(log_->Error()) << "; events go to the journal only\n";
    // A null log_ is what makes Record skip the log from here on.
    log_.reset();
    return;
  }
}

EventSink ServeEventRecording::Sink() {
  return [this](const events::EventUpdate& update) { Record(update); };
}

void ServeEventRecording::Record(const events::EventUpdate& update) {
  if (log_ && !log_->Append(update)) {
    // One warning covers a run of failed appends; the next append that succeeds clears the flag,
    // so a later failure is told again.
    if (!saidLogError_)
      err_ << serve::LogPrefix(serve::LogPriority::kWarning) << "qtx-gpsdoctl serve: event log: "
           << PrintableText(log_->Error()) << "\n";
    saidLogError_ = true;
  } else {
    saidLogError_ = false;
  }
  // The journal is still tried for each update after a failure, but its warning comes once in the
  // object's life.
  if (journal_ && !journal_(update) && !saidJournalError_) {
    err_ << serve::LogPrefix(serve::LogPriority::kWarning)
         << "qtx-gpsdoctl serve: the journal is not reachable; events go to the log only\n";
    saidJournalError_ = true;
  }
}

}  // namespace qtx::ctl
