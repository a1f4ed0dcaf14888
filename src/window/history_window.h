// The history window of one device: the chart over a chosen span, the values under the
// pointer, and the recording of every epoch to a CSV file. Non-modal and resizable; closing
// it only hides it, and a recording goes on while it is hidden.
#pragma once

#include <QTimer>
#include <QWidget>
#include <array>
#include <cstdint>

class QButtonGroup;
class QLabel;
class QPushButton;

namespace qtx {

class DeviceHistory;
class FilePicker;
class HistoryChartView;
class HistoryEventsTable;
class MessageBoxes;

class HistoryWindow final : public QWidget {
  Q_OBJECT

 public:
  // history, files and messages outlive the window; files may be null (no recording then).
  HistoryWindow(DeviceHistory& history, FilePicker* files, MessageBoxes* messages,
                QWidget* parent);

  // A new epoch is in the history: the chart follows at its next refresh.
  void EpochAdded();
  // The recording ended by itself on a failed write: says why, without waiting for the user.
  void RecordingFailed();

  // Redraws the chart from the history now.
  void Refresh();
  void ChooseSpan(std::size_t index);
  int64_t SpanMs() const;
  void Record_Click();
  void Stop_Click();
  // Starts recording into path, or says why it cannot.
  void StartRecording(const QString& path);

  HistoryChartView* Chart() const { return chart_; }
  HistoryEventsTable* EventsTable() const { return events_; }
  QPushButton* RecordButton() const { return record_; }
  QPushButton* StopButton() const { return stop_; }
  QLabel* RecordingLabel() const { return recording_; }
  QLabel* Readout() const { return readout_; }
  QPushButton* SpanButton(std::size_t index) const { return spans_[index]; }
  // Redraws so far, for tests that check the refreshes are coalesced.
  int Refreshes() const { return refreshes_; }

 protected:
  void changeEvent(QEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void ShowRecordingState();
  void ShowReadout(qint64 utc_ms);
  void FollowDesktopFace();

  DeviceHistory& history_;
  FilePicker* files_;
  MessageBoxes* messages_;
  HistoryChartView* chart_ = nullptr;
  HistoryEventsTable* events_ = nullptr;
  std::array<QPushButton*, 4> spans_{};
  QButtonGroup* spanGroup_ = nullptr;
  QPushButton* record_ = nullptr;
  QPushButton* stop_ = nullptr;
  QLabel* recording_ = nullptr;
  QLabel* readout_ = nullptr;
  QTimer refreshTimer_;
  std::size_t span_ = 0;
  int refreshes_ = 0;
};

}  // namespace qtx
