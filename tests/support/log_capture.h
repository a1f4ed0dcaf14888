// Catches what the program logs under its qtx categories, for tests of the logging.
#pragma once

#include <QLoggingCategory>
#include <QString>
#include <QtGlobal>
#include <string>
#include <utility>
#include <vector>

namespace qtx::testing {

// Collects the messages of the qtx categories while it lives; the rules are reset afterwards.
class LogCapture {
 public:
  LogCapture() {
    messages().clear();
    previous_ = qInstallMessageHandler(&LogCapture::Handle);
  }
  ~LogCapture() {
    qInstallMessageHandler(previous_);
    QLoggingCategory::setFilterRules(QString());
  }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  // Category and text of each message, in order.
  static std::vector<std::pair<std::string, std::string>>& messages() {
    static std::vector<std::pair<std::string, std::string>> all;
    return all;
  }

 private:
  static void Handle(QtMsgType, const QMessageLogContext& context, const QString& text) {
    const std::string category = context.category != nullptr ? context.category : "";
    if (category.rfind("qtx.", 0) == 0) messages().emplace_back(category, text.toStdString());
  }

  QtMessageHandler previous_ = nullptr;
};

}  // namespace qtx::testing
