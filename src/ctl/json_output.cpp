// JSON on stdout.
#include "json_output.h"

#include <QJsonDocument>
#include <QString>

namespace qtx::ctl {

// Wraps Qt's JSON types for the commands' output; the compact form has no line end of its own, so
// the one added here closes the document.
void PrintJsonLine(std::ostream& out, const QJsonObject& object) {
  out << QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString() << "\n";
}

void PrintJsonLine(std::ostream& out, const QJsonArray& array) {
  out << QJsonDocument(array).toJson(QJsonDocument::Compact).toStdString() << "\n";
}

QJsonValue JsonText(const std::string& utf8) { return QString::fromStdString(utf8); }

QJsonValue JsonNumber(const std::optional<double>& value) {
  return value ? QJsonValue(*value) : QJsonValue(QJsonValue::Null);
}

}  // namespace qtx::ctl
