// The file dialog for tests: answers at once with the paths it was given, in order, then
// acts as if the user cancelled.
#pragma once

#include <deque>
#include <vector>

#include "file_picker.h"

namespace qtx::testing {

class ScriptedFilePicker final : public FilePicker {
 public:
  void Answer(const QString& path) { answers_.push_back(path); }

  void AskForFileToWrite(QWidget* /*parent*/, const QString& title, const QString& suggested,
                         const QString& /*filter*/, Chosen chosen) override {
    asked_.push_back({title, suggested});
    if (answers_.empty()) return;
    const QString path = answers_.front();
    answers_.pop_front();
    chosen(path);
  }

  struct Question {
    QString title;
    QString suggested;
  };
  const std::vector<Question>& Asked() const { return asked_; }

 private:
  std::deque<QString> answers_;
  std::vector<Question> asked_;
};

}  // namespace qtx::testing
