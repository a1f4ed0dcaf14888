// The history window's events: marked on the chart's time axis and listed, newest first, in a
// table whose rows copy as tab-separated text.
#include <QApplication>
#include <QClipboard>
#include <QScatterSeries>
#include <QTableWidget>
#include <gtest/gtest.h>

#include "history_chart_view.h"
#include "history_events_table.h"
#include "history_window.h"
#include "device/input_report_fields.h"
#include "gnss/nav_messages.h"
#include "history/device_history.h"

namespace qtx {
namespace {

constexpr int64_t kStartUtcMs = 1'709'794'800'000;  // 2024-03-07T07:00:00Z

// The epoch of second s with a 3D fix.
NavEpoch EpochAt(int64_t s, bool signalOk, bool antennaOk) {
  NavEpoch epoch;
  epoch.utc_valid = true;
  epoch.utc_unix_ms = kStartUtcMs + s * 1000;
  epoch.fix_type = 3;
  epoch.fix_ok = true;
  epoch.satellites_used = 9;
  epoch.signal_ok = signalOk;
  epoch.antenna_ok = antennaOk;
  return epoch;
}

// Two minutes of epochs, one a second: the signal lost from 0:30 to 1:00, the antenna shorted
// from 1:20 to 1:30.
void FillTwoMinutes(DeviceHistory& history) {
  // Both ranges are half open. The signal is bad in epochs 30 to 59 and good again at 60, which
  // makes 30.0 s; the antenna is bad in 80 to 89 and good at 90, which makes 10.0 s.
  for (int64_t s = 0; s < 120; ++s)
    history.Add(EpochAt(s, !(s >= 30 && s < 60), !(s >= 80 && s < 90)));
}

TEST(HistoryEvents, TheWindowMarksAndListsEachEventWithItsDuration) {
  DeviceHistory history("QTX8A10473");
  FillTwoMinutes(history);
  // One event per unbroken stretch, not one per bad epoch.
  ASSERT_EQ(history.Events().Events().size(), 2u);

  HistoryWindow window(history, nullptr, nullptr, nullptr);
  window.show();
  window.Refresh();
  QTableWidget* table = window.EventsTable();
  ASSERT_EQ(table->rowCount(), 2);
  // The later event comes first: 80 s after 07:00:00 is 07:01:20.
  EXPECT_EQ(table->item(0, 0)->text(), QStringLiteral("2024-03-07T07:01:20.000Z"));
  EXPECT_EQ(table->item(0, 1)->text(), QStringLiteral("antenna-shorted"));
  EXPECT_EQ(table->item(0, 2)->text(), QStringLiteral("10.0 s"));
  EXPECT_EQ(table->item(1, 1)->text(), QStringLiteral("signal-lost"));
  EXPECT_EQ(table->item(1, 2)->text(), QStringLiteral("30.0 s"));
  EXPECT_EQ(window.Chart()->EventMarks()->count(), 2);

  // Nothing is selected yet, so the whole table is copied. With row 1 selected below, the copy
  // holds the header and that row only.
  EXPECT_EQ(window.EventsTable()->CopiedText(),
            QStringLiteral("Time (UTC)\tEvent\tDuration\n"
                           "2024-03-07T07:01:20.000Z\tantenna-shorted\t10.0 s\n"
                           "2024-03-07T07:00:30.000Z\tsignal-lost\t30.0 s\n"));
  table->selectRow(1);
  window.EventsTable()->Copy();
  EXPECT_EQ(QApplication::clipboard()->text(),
            QStringLiteral("Time (UTC)\tEvent\tDuration\n"
                           "2024-03-07T07:00:30.000Z\tsignal-lost\t30.0 s\n"));
}

TEST(HistoryEvents, ALossStillLastingSaysSo) {
  DeviceHistory history("QTX8A10473");
  // The signal is good up to second 19 and lost from 20 on. With no end yet, the duration runs to
  // the newest epoch: 99 - 20 = 79 s, or 1 min 19 s.
  for (int64_t s = 0; s < 100; ++s) history.Add(EpochAt(s, s < 20, true));
  HistoryWindow window(history, nullptr, nullptr, nullptr);
  window.show();
  window.Refresh();
  ASSERT_EQ(window.EventsTable()->rowCount(), 1);
  EXPECT_EQ(window.EventsTable()->item(0, 2)->text(), QStringLiteral("1 min 19 s, lasting"));
}

// The units coarsen with length: tenths of a second for 30 s, whole seconds for 312 s = 5 min 12
// s, and minutes padded to two digits for 3720 s = 1 h 02 min.
TEST(EventDurationText, Table) {
  EXPECT_EQ(EventDurationText(30'000, false), QStringLiteral("30.0 s"));
  EXPECT_EQ(EventDurationText(312'000, false), QStringLiteral("5 min 12 s"));
  EXPECT_EQ(EventDurationText(3'720'000, true), QStringLiteral("1 h 02 min, lasting"));
}

}  // namespace
}  // namespace qtx
