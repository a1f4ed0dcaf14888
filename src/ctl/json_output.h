// JSON on stdout: one document per line, UTF-8, keys in snake_case.
#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <optional>
#include <ostream>
#include <string>

namespace qtx::ctl {

void PrintJsonLine(std::ostream& out, const QJsonObject& object);
void PrintJsonLine(std::ostream& out, const QJsonArray& array);

QJsonValue JsonText(const std::string& utf8);
QJsonValue JsonNumber(const std::optional<double>& value);  // null without a value

}  // namespace qtx::ctl
