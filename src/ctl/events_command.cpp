// qtx-gpsdoctl events: the events serve logged, oldest first, and with --follow those to come.
#include <QCommandLineParser>
#include <QDateTime>
#include <QTimeZone>
#include <poll.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <regex>

#include "cli_parser.h"
#include "commands.h"
#include "device_choice.h"
#include "device_lock.h"
#include "device_opening.h"
#include "events_device_watch.h"
#include "exit_codes.h"
#include "family_listing.h"
#include "serve_link_path.h"
#include "events/event_json.h"
#include "events/event_log.h"
#include "events/event_log_tail.h"
#include "events/state_folder.h"
#include "gnss/nav_messages.h"

namespace qtx::ctl {

namespace {

constexpr int kFollowBackstopMs = 1000;  // a signal between the check and poll() is seen by then
constexpr char kSystemStateFolder[] = "/var/lib/qtx-gpsdo";

// The event logs to read: the folders given, else this user's service state folder (as serve run
// by hand uses it) and the system service's, each with its per-device subfolders
// (/var/lib/qtx-gpsdo/<serial> of the systemd instances).
std::vector<std::string> EventLogFolders(const std::vector<std::string>& given,
                                         const EnvironmentLookup& environment) {
  // Folders given by the user replace the defaults altogether; the defaults are added only to an
  // empty list.
  std::vector<std::string> roots = given;
  if (roots.empty()) {
    if (std::string own = events::ServiceStateFolder(environment); !own.empty())
      roots.push_back(std::move(own));
    // When the service's own folder is already the system folder, it is not listed a second time,
    // which would print its events twice. The comparison is of the exact text.
    if (roots.empty() || roots.front() != kSystemStateFolder)
      roots.emplace_back(kSystemStateFolder);
  }
  std::vector<std::string> folders;
  for (const std::string& root : roots) {
    folders.push_back(root);
    std::error_code ec;
    // With the error code a root that does not exist gives an empty iteration instead of an
    // exception; the root itself is still in the list. Only direct subfolders are added.
    for (const auto& entry : std::filesystem::directory_iterator(root, ec))
      if (entry.is_directory(ec)) folders.push_back(entry.path().string());
  }
  return folders;
}

// A variable set to an empty string counts as unset, so the lookup does not hand on an empty
// folder name.
std::optional<std::string> Environment(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || *value == '\0') return std::nullopt;
  return std::string(value);
}

// When an update happened: the end of an ended event, else its start.
int64_t UpdateMs(const events::EventUpdate& update) {
  // This one time serves for sorting, for --since and for the printed line, so the three agree. A
  // signal loss from 10:00:00 to 10:00:30 has its start line at 10:00:00 and its end line at
  // 10:00:30.
  return update.phase == events::EventUpdate::Phase::Ended ? update.event.endMs.value_or(0)
                                                           : update.event.startMs;
}

// "2027-01-03T10:00:00Z", "2027-01-03 10:00" (UTC), or an age: "90s", "30m", "2h", "7d".
std::optional<int64_t> ParseSinceMs(const QString& text, int64_t nowUnixMs) {
  // At most nine digits keep the arithmetic below within 64 bits: 999999999 days are about 8.6e16
  // ms.
  static const std::regex age("^([0-9]{1,9})([smhd])$");
  const std::string plain = text.toStdString();
  std::smatch match;
  if (std::regex_match(plain, match, age)) {
    const int64_t count = std::stoll(match[1].str());
    const char unit = match[2].str()[0];
    const int64_t unitMs = unit == 's' ? 1000 : unit == 'm' ? 60'000 : unit == 'h' ? 3'600'000
                                                                                  : 86'400'000;
    // "30m" is 30 * 60000 = 1800000 ms before now.
    return nowUnixMs - count * unitMs;
  }
  QString iso = text;
  // The ISO parser is given a T between date and time, so "2027-01-03 10:00" is read as
  // "2027-01-03T10:00".
  iso.replace(QLatin1Char(' '), QLatin1Char('T'));
  QDateTime time = QDateTime::fromString(iso, Qt::ISODateWithMs);
  if (!time.isValid()) return std::nullopt;
  // Text without a zone parses as local time. Setting the zone keeps the clock reading and only
  // relabels it, so 10:00 means 10:00 UTC whatever the host's zone; text with Z or an offset keeps
  // its own.
  if (time.timeSpec() == Qt::LocalTime) time.setTimeZone(QTimeZone::utc());
  return time.toMSecsSinceEpoch();
}

// 2027-01-03T00:50:40.149Z QTX8A10473 signal-lost ended 30.000 s holdover
std::string EventLineText(const events::EventUpdate& update) {
  const events::ClockEvent& e = update.event;
  std::string line = Iso8601UtcText(UpdateMs(update)) + " " + PrintableText(e.serial) + " " +
                     std::string(events::EventKindText(e.kind)) + " " +
                     std::string(events::PhaseText(update.phase));
  // Only an ended event has a duration to show; 30000 ms prints as "30.000 s".
  if (update.phase == events::EventUpdate::Phase::Ended)
    line += " " + QString::number(static_cast<double>(e.DurationMs().value_or(0)) / 1000.0, 'f', 3)
                      .toStdString() + " s";
  if (e.kind == events::EventKind::SignalLost && e.holdover) line += " holdover";
  // Serial and detail are free text, so both pass through PrintableText before they reach the
  // terminal.
  if (!e.detail.empty()) line += " " + PrintableText(e.detail);
  return line;
}

}  // namespace

// Prints the logged history first, then with --follow goes one of two ways: it reads an unserved
// device itself, or it waits for lines that services append to the logs.
int RunEvents(CtlContext& context, const QStringList& arguments) {
  QCommandLineParser parser;
  parser.addOption(SerialOption());
  const QCommandLineOption json = JsonOption();
  parser.addOption(json);
  const QCommandLineOption since(QStringLiteral("since"),
                                 QStringLiteral("Only what happened from TIME on: an ISO 8601 UTC "
                                                "time or an age such as 30m, 2h, 7d."),
                                 QStringLiteral("time"));
  const QCommandLineOption follow(
      QStringLiteral("follow"),
      QStringLiteral("Keep printing events as serve logs them; a device no service serves is "
                     "read by this command itself."));
  const QCommandLineOption log(QStringLiteral("log"),
                               QStringLiteral("Read the event log in this folder (repeatable)."),
                               QStringLiteral("folder"));
  parser.addOption(since);
  parser.addOption(follow);
  parser.addOption(log);
  if (const auto done = ParseCommand(
          parser, QStringLiteral("events [--serial S] [--since TIME] [--follow] [--json]"),
          QStringLiteral(
              "Prints the events serve logged for its devices (device lost, antenna shorted, "
              "signal lost and holdover, no fix, 2D fix, receiver silent, settings changed, "
              "firmware seen), oldest first: one line per start, end or instant; --json one "
              "object per line. Reads events.jsonl in $STATE_DIRECTORY or "
              "$XDG_STATE_HOME/qtx-gpsdo and in /var/lib/qtx-gpsdo/<serial>."),
          arguments, context)) {
    return *done;
  }
  if (!parser.positionalArguments().isEmpty()) {
    context.err << "qtx-gpsdoctl events: unexpected argument "
                << EscapedText(parser.positionalArguments().first()) << "\n";
    return kExitUsage;
  }
  std::optional<int64_t> sinceMs;
  if (parser.isSet(since)) {
    // An age is taken back from the moment the command starts, so under --follow the limit stays
    // fixed and does not move along with the clock.
    sinceMs = ParseSinceMs(parser.value(since), QDateTime::currentMSecsSinceEpoch());
    if (!sinceMs) {
      context.err << "qtx-gpsdoctl events: --since: not a time (2027-01-03T10:00:00Z) or an age "
                     "(30m, 2h, 7d): "
                  << EscapedText(parser.value(since)) << "\n";
      return kExitUsage;
    }
  }
  const std::optional<std::string> serial =
      parser.isSet(SerialOption()) ? std::optional(Utf8(parser.value(SerialOption())))
                                   : std::nullopt;
  std::vector<std::string> given;
  for (const QString& folder : parser.values(log)) given.push_back(Utf8(folder));
  const std::vector<std::string> folders = EventLogFolders(given, Environment);

  const bool asJson = parser.isSet(json);
  // History, log tail and direct watch all print through this one function, so the serial and time
  // filters and the output format hold for each of them.
  auto print = [&](const events::EventUpdate& update) {
    if (serial && update.event.serial != *serial) return;
    // An event exactly at the given time is still printed.
    if (sinceMs && UpdateMs(update) < *sinceMs) return;
    context.out << (asJson ? events::EventJsonLine(update) : EventLineText(update)) << "\n";
  };
  // --follow of one attached device that no service serves: this command reads it itself.
  std::unique_ptr<DeviceSession> unserved;
  if (parser.isSet(follow)) {
    const auto listed = ListFamilyDevices(context.hid, context.unopenedIdentity);
    std::optional<std::string> chosen = serial;
    // Without --serial a device is picked only when exactly one is listed; with none or several,
    // the logs are followed.
    if (!chosen && listed.size() == 1) chosen = listed.front().serial;
    const bool attached = chosen && std::any_of(listed.begin(), listed.end(), [&](const auto& d) {
                            return d.serial == *chosen;
                          });
    // A held lock means another process serves this device, whose events then arrive through its
    // log. The serial must also be among the listed devices, so a wrong or unplugged one falls
    // through to the logs.
    if (attached && !serve::DeviceLock::IsHeld(serve::DeviceLock::Folders(), *chosen)) {
      auto opened = OpenChosenDevice(context, chosen, "events");
      // When the device cannot be opened, unserved stays null and the command goes on to follow
      // the logs.
      if (auto* device = std::get_if<std::unique_ptr<DeviceSession>>(&opened))
        unserved = std::move(*device);
    }
  }

  // Started before reading what is there, so nothing appended meanwhile is missed.
  std::optional<events::EventLogTail> tail;
  if (parser.isSet(follow)) tail.emplace(folders);
  std::vector<events::EventUpdate> all;
  int skipped = 0;
  for (const std::string& folder : folders) {
    // Starts from zero for each folder, so the sum below counts a folder's unreadable lines once.
    int skippedHere = 0;
    std::vector<events::EventUpdate> found =
        events::ReadEventLog(folder, events::kEventLogKeep, skippedHere);
    skipped += skippedHere;
    all.insert(all.end(), found.begin(), found.end());
  }
  // The folders were read one after another, so their events have to be merged by time. The stable
  // sort keeps updates of the same millisecond in the order they were read, so lines from one log
  // do not swap places.
  std::stable_sort(all.begin(), all.end(), [](const auto& a, const auto& b) {
    return UpdateMs(a) < UpdateMs(b);
  });
  for (const auto& update : all) print(update);
  // Goes to the error stream, so the output of --json stays one object per line.
  if (skipped > 0)
    context.err << "qtx-gpsdoctl events: skipped " << skipped << " unreadable line"
                << (skipped == 1 ? "" : "s") << "\n";
  // Shows the history before the command starts to wait, even when the output is a pipe.
  context.out.flush();
  if (unserved) {
    WatchDeviceEvents(context, std::move(unserved), [&](const events::EventUpdate& update) {
      print(update);
      // Flushing each line delivers it at once and makes a closed output show up in good(), whose
      // false tells the watch to stop.
      context.out.flush();
      return context.out.good();
    });
    return kExitOk;
  }
  if (!tail) return kExitOk;

  while (!context.interrupted() && context.out.good()) {
    // Without a descriptor the count is 0 and poll() is just a one-second sleep, so new lines are
    // still found by looking each time. Its result is not needed, because ReadNew runs after a
    // wakeup, a timeout or a signal alike.
    pollfd fd{tail->Descriptor(), POLLIN, 0};
    ::poll(&fd, tail->Descriptor() >= 0 ? 1 : 0, kFollowBackstopMs);
    for (const auto& update : tail->ReadNew()) print(update);
    context.out.flush();
  }
  return kExitOk;  // as watch: stopping is how a follow ends
}

}  // namespace qtx::ctl
