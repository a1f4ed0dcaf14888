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

// Never touches the real clock. Refuses what the platform refuses: a month outside 1..12, a day
// the month lacks, an hour, minute, second or millisecond out of range, a year outside 1601..30827.
class RecordingSystemClock final : public qtx::SystemClock {
 public:
  bool SetSystemTime(const SystemTime& record) override;

  // Every record the window asked to set, refused ones included, in order.
  const std::vector<SystemTime>& Requests() const { return requests_; }
  // The records that would have set the clock.
  const std::vector<SystemTime>& Accepted() const { return accepted_; }
  // Refuses every record, as without the right to set the clock.
  void SetRefuseAll(bool refuse) { refuseAll_ = refuse; }

  static bool InRange(const SystemTime& record);

 private:
  std::vector<SystemTime> requests_;
  std::vector<SystemTime> accepted_;
  bool refuseAll_ = false;
};

class RecordingUrlOpener final : public qtx::UrlOpener {
 public:
  void Open(const std::string& address) override { addresses_.push_back(address); }
  const std::vector<std::string>& Addresses() const { return addresses_; }

 private:
  std::vector<std::string> addresses_;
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

// Returns at once, as if the user had pressed OK straight away.
class RecordingMessageBoxes final : public qtx::MessageBoxes {
 public:
  struct Shown {
    const QWidget* parent = nullptr;  // for comparison only; may be gone by the time it is read
    QString title;
    QString text;
  };
  void ShowInformation(QWidget* parent, const QString& title, const QString& text) override {
    shown_.push_back(Shown{parent, title, text});
  }
  const std::vector<Shown>& Boxes() const { return shown_; }

 private:
  std::vector<Shown> shown_;
};

}  // namespace qtx::sim
