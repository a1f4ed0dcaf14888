/*
 * Turns one event update into the journal's "NAME=value" strings and sends them as a single entry.
 * SendEventToJournal takes the list from EventJournalFields, which in turn asks the other
 * functions for the text, id and priority. Those work from their arguments alone and keep no
 * state, so only the last step touches the journal.
 */
#include "journal_events.h"

#include <sys/uio.h>
#include <systemd/sd-journal.h>

#include <array>
#include <cmath>
#include <cstdio>

#include "gnss/nav_messages.h"

namespace qtx::serve {

using events::EventKind;
using events::EventUpdate;

// These ids are what journal queries filter on, so a kind must keep its id even if its text is
// reworded. With no default case, a compiler that warns about unhandled enumerators can point at a
// new kind without one.
std::string_view EventMessageId(EventKind kind) {
  switch (kind) {
    case EventKind::DeviceLost: return "b4842136aaff45468c9848a8ff674379";
    case EventKind::AntennaShorted: return "8d9d0dfc853545969e696db2687a57b5";
    case EventKind::SignalLost: return "9c842babdb09427d86f65a4d7a33762a";
    case EventKind::NoFix: return "8567ef55cc614e67a3ee62948ed070bb";
    case EventKind::Fix2D: return "8a2af58e10bb49cda7c4b9839efa15b9";
    case EventKind::ReceiverSilent: return "0a6796ca28854588bf36d6a1c1df1085";
    case EventKind::SettingsChanged: return "c861d1e256594ab2ad49241b6a7e46aa";
    case EventKind::FirmwareSeen: return "00f4a795259f417cbebc1589c1f5f6d4";
  }
  return "00000000000000000000000000000000";
}

int EventPriority(const EventUpdate& update) {
  switch (update.phase) {
    case EventUpdate::Phase::Started:
      return update.event.kind == EventKind::AntennaShorted ? 3 : 4;
    case EventUpdate::Phase::Ended: return 5;
    case EventUpdate::Phase::Instant:
      return update.event.kind == EventKind::FirmwareSeen ? 6 : 5;
  }
  return 5;
}

namespace {
// Milliseconds as seconds with three decimals: 1500 gives "1.500". The longest int64_t value needs
// about 21 characters, so 32 are enough.
std::string Seconds(int64_t ms) {
  std::array<char, 32> text{};
  std::snprintf(text.data(), text.size(), "%.3f", static_cast<double>(ms) / 1000.0);
  return text.data();
}
}  // namespace

std::string EventMessageText(const EventUpdate& update) {
  const auto& e = update.event;
  std::string text = e.serial + ": " + std::string(events::EventKindText(e.kind));
  if (e.kind == EventKind::SignalLost && e.holdover) text += " (holdover)";
  switch (update.phase) {
    case EventUpdate::Phase::Started: text += " since " + Iso8601UtcText(e.startMs); break;
    case EventUpdate::Phase::Ended:
      // An ended update without a duration reads "ended after 0.000 s" rather than failing here.
      text += " ended after " + Seconds(e.DurationMs().value_or(0)) + " s";
      break;
    case EventUpdate::Phase::Instant:
      if (!e.detail.empty()) text += " " + e.detail;
      break;
  }
  return text;
}

std::vector<std::string> EventJournalFields(const EventUpdate& update) {
  const auto& e = update.event;
  std::vector<std::string> fields = {
      "MESSAGE=" + EventMessageText(update),
      "MESSAGE_ID=" + std::string(EventMessageId(e.kind)),
      "PRIORITY=" + std::to_string(EventPriority(update)),
      "SERIAL=" + e.serial,
      "EVENT=" + std::string(events::EventKindText(e.kind)),
      "PHASE=" + std::string(events::PhaseText(update.phase)),
      "START=" + Iso8601UtcText(e.startMs),
  };
  // The guard covers both optionals below: DurationMs() is dereferenced unchecked, so it must hold
  // a value whenever endMs does.
  if (update.phase == EventUpdate::Phase::Ended && e.endMs) {
    fields.push_back("END=" + Iso8601UtcText(*e.endMs));
    fields.push_back("DURATION_S=" + Seconds(*e.DurationMs()));
  }
  // Signal-lost entries carry the field with 0 as well, so a query can tell "no holdover" from a
  // kind to which it does not apply.
  if (e.kind == EventKind::SignalLost) fields.push_back(e.holdover ? "HOLDOVER=1" : "HOLDOVER=0");
  if (!e.detail.empty()) fields.push_back("DETAIL=" + e.detail);
  return fields;
}

bool SendEventToJournal(const EventUpdate& update) {
  const std::vector<std::string> fields = EventJournalFields(update);
  std::vector<iovec> vectors;
  vectors.reserve(fields.size());
  // The vectors only point into the strings of fields, which must therefore stay alive and
  // unchanged until the call below returns. The const_cast is there because iovec has no const
  // form.
  for (const std::string& field : fields)
    vectors.push_back(iovec{const_cast<char*>(field.data()), field.size()});
  return sd_journal_sendv(vectors.data(), static_cast<int>(vectors.size())) == 0;
}

}  // namespace qtx::serve
