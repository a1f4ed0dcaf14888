// The history window: span buttons, the chart, the readout and the recording controls.
#include "history_window.h"

#include <QButtonGroup>
#include <QDateTime>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QTimeZone>
#include <QVBoxLayout>

#include "file_picker.h"
#include "history_chart_view.h"
#include "history_events_table.h"
#include "history_texts.h"
#include "config/message_boxes.h"
#include "history/device_history.h"
#include "history/history_plot.h"
#include "history/history_readout.h"
#include "history/line_writer.h"

namespace qtx {

namespace {

constexpr int kRefreshDelayMs = 250;  // epochs arriving faster than this share one redraw

QString Text(const char* text) { return QString::fromUtf8(text); }

// Lightness runs from 0 to 255, so 128 splits it in half: a window colour of 40 is dark, one of
// 240 light.
bool IsDark(const QPalette& palette) { return palette.color(QPalette::Window).lightness() < 128; }

}  // namespace

// Builds the widgets and their wiring but draws no data; showEvent does the first Refresh. history
// is held by reference and must outlive the window. files and messages are not owned and may be
// null: without files no recording can be started from here, without messages the notices are left
// out.
HistoryWindow::HistoryWindow(DeviceHistory& history, FilePicker* files, MessageBoxes* messages,
                             QWidget* parent)
    : QWidget(parent, Qt::Window), history_(history), files_(files), messages_(messages) {
  setObjectName(QStringLiteral("HistoryWindow"));
  setWindowTitle(Text(texts::kHistoryCaption).arg(QString::fromStdString(history.Serial())));
  // Closing only hides the window, so its chosen span is still there when HistoryDesk::Open shows
  // it again.
  setAttribute(Qt::WA_DeleteOnClose, false);

  auto* layout = new QVBoxLayout(this);
  auto* spanRow = new QHBoxLayout();
  spanGroup_ = new QButtonGroup(this);
  spanGroup_->setExclusive(true);
  for (std::size_t i = 0; i < kHistorySpans.size(); ++i) {
    spans_[i] = new QPushButton(Text(kHistorySpans[i].label), this);
    spans_[i]->setCheckable(true);
    spans_[i]->setAutoDefault(false);
    // The button's id is its index in kHistorySpans, which idClicked hands to ChooseSpan.
    spanGroup_->addButton(spans_[i], static_cast<int>(i));
    spanRow->addWidget(spans_[i]);
  }
  // Checking a button in code does not emit idClicked, so no Refresh runs here, while chart_ is
  // not yet made.
  spans_[0]->setChecked(true);
  spanRow->addStretch(1);
  connect(spanGroup_, &QButtonGroup::idClicked, this,
          [this](int id) { ChooseSpan(static_cast<std::size_t>(id)); });
  layout->addLayout(spanRow);

  chart_ = new HistoryChartView(this);
  chart_->setAccessibleName(Text(texts::kChartName));
  chart_->setAccessibleDescription(Text(texts::kChartDescription));
  layout->addWidget(chart_, 1);
  events_ = new HistoryEventsTable(this);
  events_->setMaximumHeight(130);
  layout->addWidget(events_);

  readout_ = new QLabel(Text(texts::kHoverPrompt), this);
  readout_->setTextFormat(Qt::PlainText);
  readout_->setObjectName(QStringLiteral("readout"));
  // The width is ignored so that a long readout is cut off rather than widening the window.
  readout_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  readout_->setAccessibleName(Text(texts::kReadoutName));
  layout->addWidget(readout_);
  connect(chart_, &HistoryChartView::hoveredAt, this, &HistoryWindow::ShowReadout);
  connect(chart_, &HistoryChartView::hoverLeft, this, [this] {
    // The keyboard's cursor stays where it was when the pointer leaves.
    if (const auto cursor = chart_->CursorTime()) {
      ShowReadout(*cursor);
    } else {
      readout_->setText(Text(texts::kHoverPrompt));
    }
  });

  auto* recordRow = new QHBoxLayout();
  record_ = new QPushButton(Text(texts::kRecordButton), this);
  stop_ = new QPushButton(Text(texts::kStopButton), this);
  record_->setAutoDefault(false);
  stop_->setAutoDefault(false);
  recording_ = new QLabel(this);
  // File names and failure reasons appear here; as plain text, a "<b>" in one is shown, not taken
  // as markup.
  recording_->setTextFormat(Qt::PlainText);
  recording_->setObjectName(QStringLiteral("recording"));
  recording_->setAccessibleName(Text(texts::kRecordingName));
  // Its text changes with every epoch recorded; that must not lay the window out again.
  recording_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  recordRow->addWidget(record_);
  recordRow->addWidget(stop_);
  recordRow->addWidget(recording_, 1);
  layout->addLayout(recordRow);
  connect(record_, &QPushButton::clicked, this, &HistoryWindow::Record_Click);
  connect(stop_, &QPushButton::clicked, this, &HistoryWindow::Stop_Click);

  // EpochAdded starts the timer only while it is idle, so a steady stream of epochs cannot keep
  // pushing the redraw back: it comes 250 ms after the first epoch of a batch.
  refreshTimer_.setSingleShot(true);
  refreshTimer_.setInterval(kRefreshDelayMs);
  connect(&refreshTimer_, &QTimer::timeout, this, &HistoryWindow::Refresh);

  // Escape and the desktop's close keys (Ctrl+W) close the window as its close button does.
  for (const QKeySequence& keys : {QKeySequence(Qt::Key_Escape), QKeySequence(QKeySequence::Close)}) {
    connect(new QShortcut(keys, this), &QShortcut::activated, this, &QWidget::close);
  }

  resize(900, 520);
  FollowDesktopFace();
  ShowRecordingState();
}

void HistoryWindow::EpochAdded() {
  // Only a shown window redraws, the chart and the line count together; showing it redraws at
  // once. Epochs coming faster than the refresh delay share one redraw.
  if (isVisible() && !refreshTimer_.isActive()) refreshTimer_.start();
}

void HistoryWindow::RecordingFailed() {
  // Goes first, because the notice below repeats the label's new text.
  ShowRecordingState();
  // Found during a poll tick, which must go on: the box does not wait for the user.
  if (messages_ != nullptr) messages_->ShowNotice(this, windowTitle(), recording_->text());
}

int64_t HistoryWindow::SpanMs() const { return kHistorySpans[span_].ms; }

// Also checks the button, for callers other than a click; that emits no idClicked, so it does not
// come back here. An index past the last span changes nothing.
void HistoryWindow::ChooseSpan(std::size_t index) {
  if (index >= kHistorySpans.size()) return;
  span_ = index;
  spans_[index]->setChecked(true);
  Refresh();
}

void HistoryWindow::Refresh() {
  refreshTimer_.stop();
  ++refreshes_;
  const HistoryPlot plot = BuildHistoryPlot(history_.Samples(), SpanMs());
  chart_->Show(plot);
  std::vector<int64_t> starts;
  for (const events::ClockEvent& event : history_.Events().Events()) starts.push_back(event.startMs);
  // Comes after Show, since marks outside the span it has just set are left out.
  chart_->MarkEvents(starts);
  // Events still lasting are measured to the plot's end, not to the clock.
  events_->Show(history_.Events().Events(), plot.to_ms);
  ShowRecordingState();
}

void HistoryWindow::ShowReadout(qint64 utc_ms) {
  const QString text = ReadoutAt(history_.Samples(), utc_ms, QLocale());
  readout_->setText(text.isEmpty() ? Text(texts::kHoverPrompt) : text);
  // A screen reader on the chart hears the values at its cursor.
  chart_->setAccessibleDescription(text.isEmpty() ? Text(texts::kChartDescription) : text);
}

void HistoryWindow::Record_Click() {
  if (files_ == nullptr || history_.Recorder().Recording()) return;
  // In UTC like the chart and the table, and without colons, which some file systems refuse in
  // names.
  const QString stamp = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss"));
  const QString suggested = QDir::home().filePath(
      QStringLiteral("%1-%2.csv").arg(QString::fromStdString(history_.Serial()), stamp));
  // The answer may arrive after the window is gone; the QPointer is then null and nothing is
  // started.
  files_->AskForFileToWrite(this, Text(texts::kRecordTitle), suggested,
                            QStringLiteral("CSV files (*.csv)"),
                            [self = QPointer<HistoryWindow>(this)](const QString& path) {
                              if (self) self->StartRecording(path);
                            });
}

void HistoryWindow::StartRecording(const QString& path) {
  // Asked again after Record_Click, as a recording may have started while the file was being
  // chosen.
  if (history_.Recorder().Recording()) return;
  std::string reason;
  std::unique_ptr<FileLineWriter> writer =
      FileLineWriter::Create(QFile::encodeName(path).toStdString(), reason);
  // The && keeps a null writer from reaching Start. Create and Start share reason, so the notice
  // can tell why either step failed.
  const bool started =
      writer != nullptr &&
      history_.Recorder().Start(std::move(writer), QFileInfo(path).fileName().toStdString(), reason);
  ShowRecordingState();
  // The answer may come while a poll tick is under way: the box does not wait for the user.
  if (!started && messages_ != nullptr) {
    messages_->ShowNotice(this, windowTitle(),
                          Text(texts::kCannotRecord).arg(path, QString::fromStdString(reason)));
  }
}

void HistoryWindow::Stop_Click() {
  history_.Recorder().Stop();
  ShowRecordingState();
}

// The order of the tests matters: a recorder that is not running is told as failed if it has a
// reason, as finished if it has only a name, and as not recording if it has neither. The buttons
// follow the same state, so call this after each change to it.
void HistoryWindow::ShowRecordingState() {
  const EpochRecorder& recorder = history_.Recorder();
  const QString name = QString::fromStdString(recorder.Name());
  // The count is grouped as the locale does it: 1234 reads "1,234 lines" in US English.
  const QString lines = recorder.Lines() == 1
                            ? Text(texts::kOneLine)
                            : Text(texts::kLines).arg(QLocale().toString(
                                  static_cast<qulonglong>(recorder.Lines())));
  if (recorder.Recording()) {
    // Both values go in with one arg() call: chained calls would take a "%2" inside the file name
    // for a place to fill.
    recording_->setText(Text(texts::kRecordingState).arg(name, lines));
  } else if (!recorder.FailureReason().empty()) {
    recording_->setText(Text(texts::kRecordingFailed)
                            .arg(name, lines, QString::fromStdString(recorder.FailureReason())));
  } else if (!recorder.Name().empty()) {
    recording_->setText(Text(texts::kRecordedState).arg(name, lines));
  } else {
    recording_->setText(Text(texts::kNotRecording));
  }
  record_->setEnabled(files_ != nullptr && !recorder.Recording());
  stop_->setEnabled(recorder.Recording());
}

void HistoryWindow::FollowDesktopFace() { chart_->UseDarkFace(IsDark(palette())); }

void HistoryWindow::changeEvent(QEvent* event) {
  if (event->type() == QEvent::PaletteChange) FollowDesktopFace();
  QWidget::changeEvent(event);
}

void HistoryWindow::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Epochs that came while the window was hidden started no redraw, so the chart, the table and
  // the line count catch up here.
  Refresh();
}

}  // namespace qtx
