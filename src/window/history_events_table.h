// The history window's list of events: time (UTC), kind and duration, newest first. Ctrl+C and
// the context menu's Copy put the selected rows (all rows when none is selected) on the
// clipboard as tab-separated lines with a header.
#pragma once

#include <QTableWidget>
#include <vector>

#include "events/clock_event.h"

namespace qtx {

class HistoryEventsTable final : public QTableWidget {
  Q_OBJECT

 public:
  explicit HistoryEventsTable(QWidget* parent);

  // nowMs closes the events still lasting for their duration cell ("12 s, lasting").
  void Show(const std::vector<events::ClockEvent>& events, int64_t nowMs);
  // The text Copy puts on the clipboard.
  QString CopiedText() const;
  void Copy() const;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
};

// "30.0 s", "5 min 12 s", "1 h 02 min"; "lasting" appended while it lasts.
QString EventDurationText(int64_t durationMs, bool lasting);

}  // namespace qtx
