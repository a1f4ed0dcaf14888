/*
 * Turns event updates into compact single-line JSON and back. EventJsonLine fills a QJsonObject,
 * and ParseEventJsonLine reads the same keys, so a key renamed in one must be renamed in the
 * other. The parser checks for valid JSON and for the four required values before it builds an
 * update. "duration_s" is written for readers of the log only; parsing ignores it because start
 * and end already give it.
 */
#include "events/event_json.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>

#include "gnss/nav_messages.h"

namespace qtx::events {

namespace {
QString Text(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// A missing key yields an undefined QJsonValue, which is no string, so it ends as nullopt like an
// unreadable time. The zone comes from the text: without a suffix such as Z, Qt would take the
// time as local.
std::optional<int64_t> UnixMsFromIso(const QJsonValue& value) {
  if (!value.isString()) return std::nullopt;
  const QDateTime time = QDateTime::fromString(value.toString(), Qt::ISODateWithMs);
  if (!time.isValid()) return std::nullopt;
  return time.toMSecsSinceEpoch();
}
}  // namespace

std::string EventJsonLine(const EventUpdate& update) {
  const ClockEvent& e = update.event;
  QJsonObject object;
  object.insert(QStringLiteral("serial"), Text(e.serial));
  object.insert(QStringLiteral("event"), Text(EventKindText(e.kind)));
  object.insert(QStringLiteral("phase"), Text(PhaseText(update.phase)));
  object.insert(QStringLiteral("start"), Text(Iso8601UtcText(e.startMs)));
  // An instant has no stretch to report, so its end is left out even when endMs is set; the parser
  // restores it from the start.
  if (e.endMs && update.phase != EventUpdate::Phase::Instant) {
    object.insert(QStringLiteral("end"), Text(Iso8601UtcText(*e.endMs)));
    // Dividing by 1000.0 keeps the fraction: 1500 ms is written as 1.5.
    object.insert(QStringLiteral("duration_s"), static_cast<double>(*e.DurationMs()) / 1000.0);
  }
  if (e.kind == EventKind::SignalLost) object.insert(QStringLiteral("holdover"), e.holdover);
  if (!e.detail.empty()) object.insert(QStringLiteral("detail"), Text(e.detail));
  return QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString();
}

std::optional<EventUpdate> ParseEventJsonLine(std::string_view line) {
  QJsonParseError error{};
  const QJsonDocument document = QJsonDocument::fromJson(
      QByteArray(line.data(), static_cast<qsizetype>(line.size())), &error);
  if (error.error != QJsonParseError::NoError || !document.isObject()) return std::nullopt;
  const QJsonObject object = document.object();
  const auto kind =
      EventKindFromText(object.value(QStringLiteral("event")).toString().toStdString());
  const auto phase = PhaseFromText(object.value(QStringLiteral("phase")).toString().toStdString());
  const auto start = UnixMsFromIso(object.value(QStringLiteral("start")));
  const QJsonValue serial = object.value(QStringLiteral("serial"));
  // The serial is tested for its type because toString() would turn a missing one into an empty
  // string unnoticed.
  if (!kind || !phase || !start || !serial.isString()) return std::nullopt;
  EventUpdate update;
  update.phase = *phase;
  update.event.serial = serial.toString().toStdString();
  update.event.kind = *kind;
  update.event.startMs = *start;
  if (*phase == EventUpdate::Phase::Instant) {
    update.event.endMs = *start;
  } else if (object.contains(QStringLiteral("end"))) {
    // An end that is present but unreadable rejects the whole line; otherwise the event would pass
    // for one still running.
    update.event.endMs = UnixMsFromIso(object.value(QStringLiteral("end")));
    if (!update.event.endMs) return std::nullopt;
  }
  // Keys the writer left out fall back to false and to an empty detail.
  update.event.holdover = object.value(QStringLiteral("holdover")).toBool(false);
  update.event.detail = object.value(QStringLiteral("detail")).toString().toStdString();
  return update;
}

}  // namespace qtx::events
