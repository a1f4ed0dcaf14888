// Where serve's events go: the event log in its state folder and the journal.
#pragma once

#include <functional>
#include <memory>
#include <ostream>
#include <string>

#include "device_events.h"
#include "events/event_log.h"

namespace qtx::ctl {

class ServeEventRecording {
 public:
  // journal sends one update and says whether the journal took it (serve/journal_events.h).
  using JournalSend = std::function<bool(const events::EventUpdate&)>;
  explicit ServeEventRecording(std::ostream& err, JournalSend journal = DefaultJournal());
  static JournalSend DefaultJournal();

  // Opens the log in folder; says why on err when it cannot (the journal still hears of events).
  void Open(const std::string& folder);
  // Hands each update to the log and the journal; lives as long as this recording.
  EventSink Sink();

 private:
  void Record(const events::EventUpdate& update);

  std::ostream& err_;
  JournalSend journal_;
  std::unique_ptr<events::EventLogWriter> log_;
  bool saidLogError_ = false;
  bool saidJournalError_ = false;
};

}  // namespace qtx::ctl
