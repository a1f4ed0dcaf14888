// Stand-ins for the window's other platform backends that record what the window asked of them.
#pragma once

#include <QString>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "config/message_boxes.h"
#include "diag/os_version_source.h"
#include "diag/url_opener.h"
#include "gnss/system_clock.h"

class QWidget;

namespace qtx::sim {

// Never touches the real clock. Answers at once with the preset outcome (Set unless a test
// chooses a refusal), or holds the answer until the test gives it. Refuses what the platform
// refuses: a month outside 1..12, a day the month lacks, an hour, minute, second or millisecond
// out of range, a year outside 1601..30827.
class RecordingSystemClock final : public qtx::SystemClock {
 public:
  void SetSystemTime(const SystemTime& record, bool interactive, Answered answered) override;

  // Every record the window asked to set, refused ones included, in order, and whether each
  // call was interactive.
  const std::vector<SystemTime>& Requests() const { return requests_; }
  const std::vector<bool>& Interactive() const { return interactive_; }
  // The records that would have set the clock.
  const std::vector<SystemTime>& Accepted() const { return accepted_; }
  // Refuses every record with outcome, as a time service that says no.
  void SetRefuseAll(bool refuse, ClockOutcome outcome = ClockOutcome::NotAuthorized) {
    refuseAll_ = refuse;
    refusal_ = outcome;
  }
  // While held, answers wait for AnswerHeld, as a call waits for the user at a prompt.
  void SetHoldAnswers(bool hold) { hold_ = hold; }
  std::size_t HeldCount() const { return held_.size(); }
  // Gives the oldest held call its answer.
  void AnswerHeld(const ClockAnswer& answer);

  static bool InRange(const SystemTime& record);

 private:
  struct Held {
    SystemTime record;
    Answered answered;
  };
  std::vector<SystemTime> requests_;
  std::vector<bool> interactive_;
  std::vector<SystemTime> accepted_;
  std::vector<Held> held_;
  bool refuseAll_ = false;
  bool hold_ = false;
  ClockOutcome refusal_ = ClockOutcome::NotAuthorized;
};

class RecordingUrlOpener final : public qtx::UrlOpener {
 public:
  // Answers false, as a desktop without a browser, once SetFails(true).
  bool Open(const std::string& address) override {
    addresses_.push_back(address);
    return !fails_;
  }
  void SetFails(bool fails) { fails_ = fails; }
  const std::vector<std::string>& Addresses() const { return addresses_; }

 private:
  std::vector<std::string> addresses_;
  bool fails_ = false;
};

// Answers with a preset record and status; the record is filled only when the status is 0, and
// the caller's dwOSVersionInfoSize is kept, as the system call does.
class FixedOsVersionSource final : public qtx::OsVersionSource {
 public:
  FixedOsVersionSource() = default;
  FixedOsVersionSource(OsVersionRecord record, int32_t status) : record_(std::move(record)), status_(status) {}

  int32_t GetVersion(OsVersionRecord& record) override;
  void SetRecord(OsVersionRecord record) { record_ = std::move(record); }
  void SetStatus(int32_t status) { status_ = status; }
  int Calls() const { return calls_; }

 private:
  OsVersionRecord record_;
  int32_t status_ = 0;
  int calls_ = 0;
};

// Returns at once, as if the user had pressed OK straight away; a question is answered with
// the preset answer (the accepting button unless a test chooses Cancel).
class RecordingMessageBoxes final : public qtx::MessageBoxes {
 public:
  struct Shown {
    const QWidget* parent = nullptr;  // for comparison only; may be gone by the time it is read
    QString title;
    QString text;
    QString extra;  // the accepting button of a question, the address of an address box
  };
  void ShowInformation(QWidget* parent, const QString& title, const QString& text) override {
    shown_.push_back(Shown{parent, title, text, QString()});
  }
  bool Confirm(QWidget* parent, const QString& title, const QString& text,
               const QString& acceptText) override {
    questions_.push_back(Shown{parent, title, text, acceptText});
    return accept_;
  }
  void ShowAddress(QWidget* parent, const QString& title, const QString& text,
                   const QString& address) override {
    addresses_.push_back(Shown{parent, title, text, address});
  }
  // A notice does not wait for the user.
  void ShowNotice(QWidget* parent, const QString& title, const QString& text) override {
    notices_.push_back(Shown{parent, title, text, QString()});
  }
  // Information boxes, questions, address boxes and notices, each in the order shown.
  const std::vector<Shown>& Boxes() const { return shown_; }
  const std::vector<Shown>& Questions() const { return questions_; }
  const std::vector<Shown>& AddressBoxes() const { return addresses_; }
  const std::vector<Shown>& Notices() const { return notices_; }
  void SetConfirmAnswer(bool accept) { accept_ = accept; }

 private:
  std::vector<Shown> shown_;
  std::vector<Shown> notices_;
  std::vector<Shown> questions_;
  std::vector<Shown> addresses_;
  bool accept_ = true;
};

}  // namespace qtx::sim
