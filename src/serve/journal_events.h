// Each event of the served devices to the systemd journal, with structured fields:
// MESSAGE, MESSAGE_ID (one per kind, below), PRIORITY, SERIAL, EVENT, PHASE, START, and, once it
// ended, END and DURATION_S; HOLDOVER for signal-lost, DETAIL when there is one.
// A condition starting is a warning (an antenna short an error), its end a notice; the firmware
// seen is informational, settings changed by another program a notice.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "events/clock_event.h"

namespace qtx::serve {

// The journal's MESSAGE_ID of each kind (journalctl MESSAGE_ID=...).
std::string_view EventMessageId(events::EventKind kind);
// syslog priority: 3 error, 4 warning, 5 notice, 6 info.
int EventPriority(const events::EventUpdate& update);
// "QTX8A10473: signal lost (holdover), 30 s": the MESSAGE field.
std::string EventMessageText(const events::EventUpdate& update);
// Every field as "NAME=value", in the order sent.
std::vector<std::string> EventJournalFields(const events::EventUpdate& update);
// Sends the fields through sd-journal; false when the journal could not be reached.
bool SendEventToJournal(const events::EventUpdate& update);

}  // namespace qtx::serve
