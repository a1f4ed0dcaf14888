/*
 * Fills a read-only table with one row per event and turns its rows back into text for the
 * clipboard. Show rebuilds the rows from the event list on each call, with EventDurationText
 * wording the last column. CopiedText reads the finished cells, not the events, so what is copied
 * is what was last shown. The context menu's action and the copy key both end in Copy.
 */
#include "history_events_table.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QKeyEvent>
#include <QStringList>

#include "gnss/nav_messages.h"

namespace qtx {

namespace {
enum Column { kTime, kKind, kDuration, kColumns };
}  // namespace

// Picks the unit from whole seconds. 312000 ms is 312 s, so 312 / 60 and 312 % 60 give "5 min 12
// s"; 3725000 ms is 3725 s, which gives 1 h and 3725 / 60 % 60 = 2, padded to "1 h 02 min", the
// odd 5 s dropped.
QString EventDurationText(int64_t durationMs, bool lasting) {
  const int64_t seconds = durationMs / 1000;
  QString text;
  if (seconds < 60) {
    text = QString::number(static_cast<double>(durationMs) / 1000.0, 'f', 1) + QStringLiteral(" s");
  } else if (seconds < 3600) {
    text = QStringLiteral("%1 min %2 s")
               .arg(seconds / 60)
               .arg(seconds % 60, 2, 10, QLatin1Char('0'));
  } else {
    text = QStringLiteral("%1 h %2 min")
               .arg(seconds / 3600)
               .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'));
  }
  return lasting ? text + QStringLiteral(", lasting") : text;
}

HistoryEventsTable::HistoryEventsTable(QWidget* parent) : QTableWidget(0, kColumns, parent) {
  setObjectName(QStringLiteral("events"));
  setHorizontalHeaderLabels({QStringLiteral("Time (UTC)"), QStringLiteral("Event"),
                             QStringLiteral("Duration")});
  horizontalHeader()->setStretchLastSection(true);
  verticalHeader()->setVisible(false);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setContextMenuPolicy(Qt::ActionsContextMenu);
  auto* copy = new QAction(QStringLiteral("Copy"), this);
  connect(copy, &QAction::triggered, this, &HistoryEventsTable::Copy);
  addAction(copy);
}

void HistoryEventsTable::Show(const std::vector<events::ClockEvent>& events, int64_t nowMs) {
  setRowCount(static_cast<int>(events.size()));
  int row = 0;
  // Walked in reverse, so the list's last event gets row 0.
  for (auto it = events.rbegin(); it != events.rend(); ++it, ++row) {
    const auto cell = [&](int column, const QString& text) {
      auto* item = new QTableWidgetItem(text);
      // The table takes the item over and deletes the one it replaces.
      setItem(row, column, item);
    };
    cell(kTime, QString::fromStdString(Iso8601UtcText(it->startMs)));
    const std::string_view kindText = events::EventKindText(it->kind);
    QString kind = QString::fromUtf8(kindText.data(), static_cast<qsizetype>(kindText.size()));
    if (it->holdover) kind += QStringLiteral(" (holdover)");
    cell(kKind, kind);
    const bool lasting = !it->endMs.has_value();
    const bool instant = !events::EventKindHasDuration(it->kind);
    // An open event that began at 1000 shows "12.0 s, lasting" when nowMs is 13000.
    const int64_t endMs = lasting ? nowMs : *it->endMs;
    cell(kDuration, instant ? QString() : EventDurationText(endMs - it->startMs, lasting));
  }
  resizeColumnsToContents();
}

QString HistoryEventsTable::CopiedText() const {
  QStringList lines{QStringLiteral("Time (UTC)\tEvent\tDuration")};
  // With nothing selected this is false, and the loop then skips no row.
  const bool any = !selectionModel()->selectedRows().isEmpty();
  for (int row = 0; row < rowCount(); ++row) {
    if (any && !selectionModel()->isRowSelected(row, QModelIndex())) continue;
    QStringList cells;
    for (int column = 0; column < kColumns; ++column)
      cells << (item(row, column) != nullptr ? item(row, column)->text() : QString());
    lines << cells.join(QLatin1Char('\t'));
  }
  return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

void HistoryEventsTable::Copy() const { QApplication::clipboard()->setText(CopiedText()); }

void HistoryEventsTable::keyPressEvent(QKeyEvent* event) {
  // Taken before the base class, whose own copy handling puts just the current cell on the
  // clipboard.
  if (event->matches(QKeySequence::Copy)) {
    Copy();
    return;
  }
  QTableWidget::keyPressEvent(event);
}

}  // namespace qtx
