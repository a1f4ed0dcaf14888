// The history window from the main window: opened by a click or a key on the satellite chart,
// one per device; fed by the NAV messages the window handles; recording them to CSV.
#include <QApplication>
#include <QChart>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineSeries>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolTip>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "history_chart_view.h"
#include "history_desk.h"
#include "history_window.h"
#include "satellite_chart_view.h"
#include "history/device_history.h"
#include "history/line_writer.h"
#include "support/filling_writer.h"
#include "support/nav_frame_builders.h"
#include "support/window_fixture.h"

namespace qtx::testing {
namespace {

using frames::Bytes;
using frames::Feed;
using frames::Frame;
using frames::PutLe;

// Bit 0 stands for the signal and bit 2 for the antenna, so the tests feed 0x01 for a shorted
// antenna and 0x04 for a lost signal.
constexpr uint8_t kStatusAllOk = 0x05;  // signal OK, antenna not shorted

// The NAV-SAT, NAV-CLOCK and NAV-PVT of epoch i: second i of 09:05, two used satellites of
// 40 and 35 + i dB-Hz, the position moving by a step per epoch, drift -1234 + i ns/s.
Bytes EpochFrames(int i) {
  // The same time of week goes into all three payloads, which marks them as one epoch. It is in
  // milliseconds, so it advances by 1000 per epoch.
  const uint32_t itow = 205'500'000u + static_cast<uint32_t>(i) * 1000u;
  Bytes sat = frames::NavSatPayload({{40, 30, true}, {static_cast<uint8_t>(35 + i), 45, true}});
  PutLe(sat, 0, itow, 4);
  // The payload has an 8-byte head followed by 12 bytes per satellite, so 8 + 12 is where the
  // second satellite starts: first its system, then its number.
  sat[8 + 12] = 2;    // the second satellite is Galileo 11
  sat[8 + 12 + 1] = 11;
  Bytes clock = frames::NavClockPayload(-1234 + i);
  PutLe(clock, 0, itow, 4);
  frames::Pvt fields;
  fields.min = 5;
  fields.sec = static_cast<uint8_t>(i);
  // Latitude and longitude count in 1e-7 degrees and height in millimetres: 514778161 is
  // 51.4778161 and 45678 is 45.678 m. A step of 10 therefore moves the sixth decimal.
  fields.lat = 514778161 + 10 * i;
  fields.lon = -14670 - 10 * i;
  fields.hMSL = 45678 + i;
  Bytes pvt = frames::NavPvtPayload(fields);
  PutLe(pvt, 0, itow, 4);

  Bytes all = Frame(0x01, 0x35, sat);
  const Bytes c = Frame(0x01, 0x22, clock);
  const Bytes p = Frame(0x01, 0x07, pvt);
  all.insert(all.end(), c.begin(), c.end());
  all.insert(all.end(), p.begin(), p.end());
  return all;
}

// Attaches one device in SetUp() but leaves Start() to the test, so that a test can add another
// device or prepare files before the window exists.
class HistoryWindowTest : public WindowTest {
 protected:
  void SetUp() override {
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    AddDevice(family::kProductId7308, u"QTX00001");
  }
  void Start() {
    StartWindow();
    // Ticks run only when a test says so; the frames come from the test.
    form->Timer->stop();
  }
  // Epoch i through the window's parser, with the device's status byte as the poll loop keeps it.
  void FeedEpoch(int i, uint8_t status = kStatusAllOk) {
    // The status byte is not part of the NAV frames. It has to be in place before they are fed,
    // because the epoch they complete takes its antenna and signal flags from it.
    State().StatusFlags = status;
    Feed(*form, EpochFrames(i));
  }
  void ClickChart() { QTest::mouseClick(form->PicSat, Qt::LeftButton, {}, QPoint(40, 40)); }
  HistoryWindow* WindowOf(const char* serial) {
    return form->Histories().WindowOf(QString::fromLatin1(serial));
  }
  DeviceHistory& HistoryOf(const char* serial) {
    DeviceHistory* history = form->Histories().Find(QString::fromLatin1(serial));
    EXPECT_NE(history, nullptr);
    return *history;
  }
};

TEST_F(HistoryWindowTest, TheChartsTooltipOffersTheHistory) {
  Start();
  // The offer is a last line added to the chart's own tooltip, which must still come first.
  EXPECT_TRUE(form->PicSat->toolTip().endsWith(QStringLiteral("\nClick for history")));
  EXPECT_TRUE(form->PicSat->toolTip().startsWith(QStringLiteral("Satellite signal to noise ratio")));
}

TEST_F(HistoryWindowTest, AClickOpensOneWindowPerDeviceAndASecondClickBringsTheSameBack) {
  // Added before Start(), so the window has both serials in its list from the beginning. The
  // assertion below fixes that this second one is the device open at first.
  AddDevice(family::kProductId7308, u"QTX00002");
  Start();
  ASSERT_EQ(form->SerNo->currentText(), QStringLiteral("QTX00002"));
  // Windows are made on demand: none exists until the first click.
  EXPECT_EQ(form->Histories().WindowCount(), 0u);

  ClickChart();
  HistoryWindow* first = WindowOf("QTX00002");
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(first->isVisible());
  EXPECT_TRUE(first->isWindow());
  EXPECT_FALSE(first->isModal());
  EXPECT_EQ(first->windowTitle(), QStringLiteral("History of QTX00002"));
  EXPECT_EQ(form->Histories().WindowCount(), 1u);

  // Closed, then clicked again: the same window comes back, not a second one.
  first->close();
  EXPECT_FALSE(first->isVisible());
  ClickChart();
  // The same pointer shows that close() only hides the window and that it is kept for the next
  // click.
  EXPECT_EQ(WindowOf("QTX00002"), first);
  EXPECT_TRUE(first->isVisible());
  ClickChart();
  EXPECT_EQ(form->Histories().WindowCount(), 1u);

  // Another device: a window of its own.
  form->ListSelect(form->SerNo, 0);
  // Start() stopped the timer, so the ticks that carry out the switch are run by hand.
  Tick();  // the poll loop opens the picked device
  Tick();
  ASSERT_EQ(form->SerNo->currentText(), QStringLiteral("QTX00001"));
  ClickChart();
  HistoryWindow* second = WindowOf("QTX00001");
  ASSERT_NE(second, nullptr);
  EXPECT_NE(second, first);
  EXPECT_EQ(second->windowTitle(), QStringLiteral("History of QTX00001"));
  EXPECT_EQ(form->Histories().WindowCount(), 2u);
}

TEST_F(HistoryWindowTest, EnterOrSpaceOnTheFocusedChartOpensTheWindow) {
  Start();
  // The chart takes focus by Tab but not by a mouse click, so a click opens the history without
  // moving the focus.
  EXPECT_EQ(form->PicSat->focusPolicy(), Qt::TabFocus);
  QTest::keyClick(form->PicSat, Qt::Key_Return);
  ASSERT_NE(WindowOf("QTX00001"), nullptr);
  EXPECT_TRUE(WindowOf("QTX00001")->isVisible());
  WindowOf("QTX00001")->close();
  QTest::keyClick(form->PicSat, Qt::Key_Space);
  EXPECT_TRUE(WindowOf("QTX00001")->isVisible());
  EXPECT_EQ(form->Histories().WindowCount(), 1u);
}

TEST_F(HistoryWindowTest, ABarsTooltipNamesItsSatelliteAndSignal) {
  Start();
  // Epoch 3 gives the second satellite 35 + 3 = 38 dB-Hz, and so an average of (40 + 38) / 2 = 39.
  FeedEpoch(3);
  ASSERT_EQ(State().SatCount, 2);
  const double t = form->TwipsPerPixel();
  // Bar positions are kept in twips. Dividing by twips per pixel gives pixels inside the border,
  // and adding the border gives widget coordinates.
  const auto barCentre = [&](int i) {
    const RectShape& bar = form->Sat[static_cast<std::size_t>(i)];
    return QPoint(static_cast<int>((bar.left + bar.width / 2) / t) + SatelliteChartView::kBorderPixels,
                  form->PicSat->height() / 2);
  };
  const QPoint global = form->PicSat->mapToGlobal(QPoint(0, 0));
  ASSERT_TRUE(form->ShowSatelliteBarTip(barCentre(0), global));
  EXPECT_EQ(QToolTip::text(), QStringLiteral("GPS 1: 40 dB-Hz"));
  ASSERT_TRUE(form->ShowSatelliteBarTip(barCentre(1), global));
  EXPECT_EQ(QToolTip::text(), QStringLiteral("Galileo 11: 38 dB-Hz"));
  // The average bar tells its value.
  const RectShape& average = form->Sat_average;
  ASSERT_TRUE(form->ShowSatelliteBarTip(
      QPoint(static_cast<int>((average.left + average.width / 2) / t) + SatelliteChartView::kBorderPixels,
             form->PicSat->height() / 2),
      global));
  EXPECT_EQ(QToolTip::text(), QStringLiteral("Average of 2 satellites: 39 dB-Hz"));
  // The margin between it and the bars, and the bars not drawn, leave the chart's own tooltip.
  const float gap = (average.left + average.width + form->Sat[0].left) / 2;
  EXPECT_FALSE(form->ShowSatelliteBarTip(
      QPoint(static_cast<int>(gap / t) + SatelliteChartView::kBorderPixels, 5), global));
  // Only bars 0 and 1 are drawn, as SatCount is 2; a bar beyond the count must not answer with an
  // old value.
  EXPECT_FALSE(form->ShowSatelliteBarTip(barCentre(2), global));
  QToolTip::hideText();
}

TEST_F(HistoryWindowTest, TheEpochsOfTheOpenDeviceFillItsHistoryAndChart) {
  Start();
  // Epoch 4 alone reports a shorted antenna.
  for (int i = 0; i < 10; ++i) FeedEpoch(i, i == 4 ? 0x01 : kStatusAllOk);
  const SampleHistory& samples = HistoryOf("QTX00001").Samples();
  ASSERT_EQ(samples.Samples().Size(), 10u);
  // 09:05:00 UTC on 2024-03-07; epoch 9 below has a drift of -1234 + 9 = -1225 and a mean of (40 +
  // 44) / 2 = 42.
  EXPECT_EQ(samples.Samples()[0].utc_ms, 1'709'802'300'000);
  EXPECT_EQ(samples.Samples()[9].drift_ns_per_s, -1225);
  EXPECT_FLOAT_EQ(samples.Samples()[9].cno_avg_dbhz, 42.0f);
  EXPECT_FALSE(samples.Samples()[4].AntennaOk());

  ClickChart();
  HistoryWindow* window = WindowOf("QTX00001");
  ASSERT_NE(window, nullptr);
  // Redraws now, instead of waiting for the window's own timer.
  window->Refresh();
  EXPECT_EQ(window->Chart()->SatellitesSeries()->count(), 10);
  EXPECT_EQ(window->Chart()->SatellitesWithSignalSeries()->count(), 10);
  EXPECT_EQ(window->Chart()->SatellitesWithSignalSeries()->at(9).y(),
            samples.Samples()[9].satellites_with_signal);
  // The x axis counts seconds back from the newest epoch, so epoch 9 lies at 0 and epoch 0 at -9.
  EXPECT_EQ(window->Chart()->CnoSeries()->at(9), QPointF(0, 42));
  EXPECT_EQ(window->Chart()->DriftSeries()->at(0), QPointF(-9, -1234));
  // Index 3 is the 24 h span. Choosing it must also release the button of the span shown before.
  window->ChooseSpan(3);
  EXPECT_EQ(window->SpanMs(), 24 * 3'600'000);
  EXPECT_TRUE(window->SpanButton(3)->isChecked());
  EXPECT_FALSE(window->SpanButton(0)->isChecked());
  // One minute's bucket: its minimum and maximum.
  EXPECT_EQ(window->Chart()->SatellitesSeries()->count(), 1);
}

TEST_F(HistoryWindowTest, EpochsInsideATickDoNotRedrawTheChartThere) {
  Start();
  ClickChart();
  HistoryWindow* window = WindowOf("QTX00001");
  ASSERT_NE(window, nullptr);
  const int shown = window->Refreshes();
  EXPECT_GE(shown, 1);  // showing the window draws it at once
  for (int i = 0; i < 5; ++i) FeedEpoch(i);
  // The redraw waits for the window's own timer, once for all of them.
  EXPECT_EQ(window->Refreshes(), shown);
  // Only the drawing is put off; the samples are in the history as soon as they are fed.
  EXPECT_EQ(HistoryOf("QTX00001").Samples().Samples().Size(), 5u);
}

TEST_F(HistoryWindowTest, ARecordingOfTenEpochsHasTheHeaderAndTheirTenRows) {
  Start();
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString path = dir.filePath(QStringLiteral("ten.csv"));
  // The answer is queued before the click, because the click asks for the path and starts
  // recording in one go.
  sim.files.Answer(path);
  ClickChart();
  HistoryWindow* window = WindowOf("QTX00001");
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(window->RecordButton()->isEnabled());
  EXPECT_FALSE(window->StopButton()->isEnabled());
  QTest::mouseClick(window->RecordButton(), Qt::LeftButton);
  ASSERT_EQ(sim.files.Asked().size(), 1u);
  EXPECT_TRUE(sim.files.Asked()[0].suggested.endsWith(QStringLiteral(".csv")));
  EXPECT_TRUE(sim.files.Asked()[0].suggested.contains(QStringLiteral("QTX00001")));
  EXPECT_FALSE(window->RecordButton()->isEnabled());
  EXPECT_TRUE(window->StopButton()->isEnabled());

  // Epoch 4 has a shorted antenna and epoch 7 no signal, which gives the single 0 in the
  // antenna_ok and signal_ok columns of those rows.
  for (int i = 0; i < 10; ++i) FeedEpoch(i, i == 4 ? 0x01 : (i == 7 ? 0x04 : kStatusAllOk));
  // The count follows with the chart, at the refresh the epochs started.
  EXPECT_EQ(window->RecordingLabel()->text(), QStringLiteral("Recording to ten.csv: 1 line"));
  window->Refresh();
  EXPECT_EQ(window->RecordingLabel()->text(), QStringLiteral("Recording to ten.csv: 11 lines"));
  QTest::mouseClick(window->StopButton(), Qt::LeftButton);
  EXPECT_EQ(window->RecordingLabel()->text(), QStringLiteral("Recorded 11 lines to ten.csv"));
  // Epochs after Stop are not written.
  FeedEpoch(10);

  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  // Numbers are written without trailing zeros, as in 38 or -0.00147, and with a decimal point.
  // Epoch 0 averages (40 + 35) / 2 = 37.5.
  EXPECT_EQ(file.readAll().toStdString(),
            "utc,fix_type,satellites_used,satellites_with_signal,cno_avg_dbhz,antenna_ok,signal_ok,"
            "lat_deg,lon_deg,alt_msl_m,drift_ns_per_s\n"
            "2024-03-07T09:05:00.000Z,3,9,2,37.5,1,1,51.4778161,-0.001467,45.678,-1234\n"
            "2024-03-07T09:05:01.000Z,3,9,2,38,1,1,51.4778171,-0.001468,45.679,-1233\n"
            "2024-03-07T09:05:02.000Z,3,9,2,38.5,1,1,51.4778181,-0.001469,45.68,-1232\n"
            "2024-03-07T09:05:03.000Z,3,9,2,39,1,1,51.4778191,-0.00147,45.681,-1231\n"
            "2024-03-07T09:05:04.000Z,3,9,2,39.5,0,1,51.4778201,-0.001471,45.682,-1230\n"
            "2024-03-07T09:05:05.000Z,3,9,2,40,1,1,51.4778211,-0.001472,45.683,-1229\n"
            "2024-03-07T09:05:06.000Z,3,9,2,40.5,1,1,51.4778221,-0.001473,45.684,-1228\n"
            "2024-03-07T09:05:07.000Z,3,9,2,41,1,0,51.4778231,-0.001474,45.685,-1227\n"
            "2024-03-07T09:05:08.000Z,3,9,2,41.5,1,1,51.4778241,-0.001475,45.686,-1226\n"
            "2024-03-07T09:05:09.000Z,3,9,2,42,1,1,51.4778251,-0.001476,45.687,-1225\n");
  EXPECT_TRUE(sim.messages.Notices().empty());
}

TEST_F(HistoryWindowTest, ADiskThatFillsStopsTheRecordingWithAMessageAndKeepsTheLines) {
  Start();
  ClickChart();
  HistoryWindow* window = WindowOf("QTX00001");
  ASSERT_NE(window, nullptr);
  std::vector<std::string> kept;
  std::string reason;
  // This writer takes four lines and then fails as a full disk does. It goes straight to the
  // recorder, so no file dialog is involved.
  ASSERT_TRUE(HistoryOf("QTX00001").Recorder().Start(std::make_unique<FillingWriter>(kept, 4),
                                                     "full.csv", reason));
  // The header and epochs 0 to 2 fill the four lines, and epoch 3 fails. Epochs 4 and 5 follow to
  // show that the failure is not reported again.
  for (int i = 0; i < 6; ++i) FeedEpoch(i);

  EXPECT_FALSE(HistoryOf("QTX00001").Recorder().Recording());
  ASSERT_EQ(kept.size(), 4u);
  EXPECT_EQ(kept[3], "2024-03-07T09:05:02.000Z,3,9,2,38.5,1,1,51.4778181,-0.001469,45.68,-1232\n");
  const QString stopped =
      QStringLiteral("Recording stopped: No space left on device. 4 lines kept in full.csv");
  // No Refresh() comes before this: the label and the buttons must change with the failure itself.
  EXPECT_EQ(window->RecordingLabel()->text(), stopped);
  EXPECT_TRUE(window->RecordButton()->isEnabled());
  EXPECT_FALSE(window->StopButton()->isEnabled());
  // Said once, in a box the poll tick does not wait for.
  EXPECT_TRUE(sim.messages.Boxes().empty());
  ASSERT_EQ(sim.messages.Notices().size(), 1u);
  EXPECT_EQ(sim.messages.Notices()[0].text, stopped);
  // The history goes on without the recording.
  EXPECT_EQ(HistoryOf("QTX00001").Samples().Samples().Size(), 6u);
}

TEST_F(HistoryWindowTest, PathsThatCannotBeWrittenAreRefusedWithTheReason) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  struct Case {
    const char* name;
    QString path;
    const char* reason;
  };
  // Each path fails in its own way. /dev/full can be opened but not written to, so that case
  // passes only if the first write is checked before the recording counts as started.
  const std::vector<Case> cases = {
      {"missing_folder", dir.filePath(QStringLiteral("gone/x.csv")), "No such file or directory"},
      {"a_folder", dir.path(), "Is a directory"},
      {"full_device", QStringLiteral("/dev/full"), "No space left on device"},
      // A pipe nobody reads would hold the window until a reader came.
      {"fifo_without_reader", dir.filePath(QStringLiteral("alone.fifo")), "Not a regular file"},
      {"fifo_with_reader", dir.filePath(QStringLiteral("read.fifo")), "Not a regular file"},
  };
  ASSERT_EQ(::mkfifo(cases[3].path.toLocal8Bit().constData(), 0600), 0);
  ASSERT_EQ(::mkfifo(cases[4].path.toLocal8Bit().constData(), 0600), 0);
  // O_NONBLOCK lets the open return although nobody writes yet. With this reader present, opening
  // the pipe for writing would succeed, so the refusal must come from the kind of file.
  const int reader = ::open(cases[4].path.toLocal8Bit().constData(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  Start();
  ClickChart();
  HistoryWindow* window = WindowOf("QTX00001");
  ASSERT_NE(window, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::size_t before = sim.messages.Notices().size();
    sim.files.Answer(c.path);
    window->Record_Click();
    EXPECT_FALSE(HistoryOf("QTX00001").Recorder().Recording());
    // Exactly one new notice per path, so a refusal is neither silent nor repeated.
    ASSERT_EQ(sim.messages.Notices().size(), before + 1);
    EXPECT_EQ(sim.messages.Notices().back().text,
              QStringLiteral("Cannot record to %1: %2").arg(c.path, QString::fromLatin1(c.reason)));
    EXPECT_TRUE(window->RecordButton()->isEnabled());
  }
  ::close(reader);
  // A cancelled dialog changes nothing.
  window->Record_Click();
  EXPECT_EQ(sim.messages.Notices().size(), cases.size());
  EXPECT_EQ(window->RecordingLabel()->text(), QStringLiteral("Not recording"));
}

TEST_F(HistoryWindowTest, PointingAtTheChartShowsTheValuesAtThatTime) {
  Start();
  for (int i = 0; i < 10; ++i) FeedEpoch(i);
  ClickChart();
  HistoryWindow* window = WindowOf("QTX00001");
  ASSERT_NE(window, nullptr);
  window->resize(900, 520);
  window->Refresh();
  // Lets the resize and layout finish, since the plot area read below depends on them.
  QCoreApplication::processEvents();
  HistoryChartView* chart = window->Chart();
  // The newest sample lies at the plot area's right edge.
  const QRectF area = chart->chart()->plotArea();
  // plotArea() is in the chart's coordinates, while TimeAt() takes a point of the view, so the
  // point goes through the scene. One pixel inside the edge keeps it within the plot.
  const QPoint right = chart->mapFromScene(chart->chart()->mapToScene(
      QPointF(area.right() - 1, area.center().y())));
  const std::optional<int64_t> t = chart->TimeAt(right);
  ASSERT_TRUE(t.has_value());
  // Ten minutes across fewer than 900 pixels is more than half a second per pixel, hence the
  // tolerance of 2 s.
  EXPECT_NEAR(static_cast<double>(*t), 1'709'802'309'000.0, 2000.0);
  QMouseEvent move(QEvent::MouseMove, QPointF(right), chart->viewport()->mapToGlobal(QPointF(right)),
                   Qt::NoButton, Qt::NoButton, Qt::NoModifier);
  // A graphics view gets its mouse events through its viewport, so the move is sent there. No
  // button is held: pointing is enough.
  QApplication::sendEvent(chart->viewport(), &move);
  // The last digit of the seconds is left open for the same pixel rounding.
  EXPECT_TRUE(window->Readout()->text().startsWith(QStringLiteral("09:05:0")))
      << window->Readout()->text().toStdString();
  // The view's corner is outside the plot area, where there is no time to show.
  EXPECT_FALSE(chart->TimeAt(QPoint(1, 1)).has_value());
}

TEST_F(HistoryWindowTest, TheArrowKeysMoveACursorAlongThePlotAndTheReadoutFollows) {
  Start();
  for (int i = 0; i < 10; ++i) FeedEpoch(i);
  ClickChart();
  HistoryWindow* window = WindowOf("QTX00001");
  ASSERT_NE(window, nullptr);
  window->Refresh();
  HistoryChartView* chart = window->Chart();
  EXPECT_EQ(chart->focusPolicy(), Qt::StrongFocus);
  // There is no cursor until a key asks for one; End puts it on the newest epoch.
  EXPECT_FALSE(chart->CursorTime().has_value());
  QTest::keyClick(chart, Qt::Key_End);
  ASSERT_TRUE(chart->CursorTime().has_value());
  EXPECT_EQ(*chart->CursorTime(), 1'709'802'309'000);
  EXPECT_TRUE(window->Readout()->text().startsWith(QStringLiteral("09:05:09 UTC")))
      << window->Readout()->text().toStdString();
  // The description repeats the readout, so a screen reader gets the values that the cursor points
  // at.
  EXPECT_EQ(chart->accessibleDescription(), window->Readout()->text());
  // A hundredth of the 10 min span is 6 s.
  QTest::keyClick(chart, Qt::Key_Left);
  EXPECT_EQ(*chart->CursorTime(), 1'709'802'303'000);
  EXPECT_TRUE(window->Readout()->text().startsWith(QStringLiteral("09:05:03 UTC")));
  QTest::keyClick(chart, Qt::Key_Right);
  // The first Right returns from 09:05:03 to 09:05:09; the second would reach 09:05:15, past the
  // data.
  QTest::keyClick(chart, Qt::Key_Right);
  EXPECT_EQ(*chart->CursorTime(), 1'709'802'309'000);  // held at the newest epoch
  // Leaving with the pointer keeps the keyboard's reading.
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(chart, &leave);
  EXPECT_TRUE(window->Readout()->text().startsWith(QStringLiteral("09:05:09 UTC")));
}

TEST_F(HistoryWindowTest, EscapeAndCtrlWCloseTheHistoryWindow) {
  Start();
  for (const QKeySequence& keys : {QKeySequence(Qt::Key_Escape), QKeySequence(QKeySequence::Close)}) {
    // Closing only hides the window, so each round opens the same one again by a click.
    ClickChart();
    HistoryWindow* window = WindowOf("QTX00001");
    ASSERT_NE(window, nullptr);
    // Shortcuts work only in the active window, so the keys have to wait for activation.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    QTest::keySequence(window, keys);
    EXPECT_FALSE(window->isVisible()) << keys.toString().toStdString();
  }
}

TEST_F(HistoryWindowTest, ADarkDesktopGetsADarkChart) {
  Start();
  ClickChart();
  HistoryWindow* window = WindowOf("QTX00001");
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->Chart()->chart()->theme(), QChart::ChartThemeLight);
  QPalette dark = window->palette();
  // Changing the window colour alone must switch the theme, and on a window already shown, without
  // opening it again.
  dark.setColor(QPalette::Window, QColor(45, 45, 48));
  window->setPalette(dark);
  EXPECT_EQ(window->Chart()->chart()->theme(), QChart::ChartThemeDark);
}

}  // namespace
}  // namespace qtx::testing
