// The poll tick with the history window open: one navigation epoch per full read, each a second
// after the one before, so every tick hands the history a new epoch; the window's redraw of a
// full day; and the recording's cost per epoch.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "bench_window.h"
#include "capture.h"
#include "epoch_reads.h"
#include "history_desk.h"
#include "history_window.h"
#include "device/device_family.h"
#include "history/device_history.h"
#include "history/history_plot.h"
#include "history/line_writer.h"

namespace qtx::bench {
namespace {

constexpr char16_t kSerial[] = u"QTX00001";

// 0: the history window closed (the history is still kept); 1: open; 2: open and recording.
void BM_PollTickWithHistory(benchmark::State& state) {
  SimulatedDesk desk;
  desk.bus.AddDevice(sim::DeviceIdentity::ForModel(family::kProductId7308, kSerial));
  const std::unique_ptr<BenchForm> form = desk.StartWindow();
  const QString serial = QString::fromStdU16String(kSerial);
  QTemporaryDir dir;
  if (state.range(0) >= 1) form->PicSat_Click();
  if (state.range(0) == 2) {
    std::string reason;
    auto writer = FileLineWriter::Create(dir.filePath(QStringLiteral("bench.csv")).toStdString(),
                                         reason);
    form->History(serial)->Recorder().Start(std::move(writer), "bench.csv", reason);
  }
  // A day of epochs would take long to prepare; an hour of distinct ones is replayed, and the
  // history starts again (in no time) where the replay wraps back to its first second.
  const std::vector<std::vector<uint8_t>> reads = EpochReads(3600);
  std::size_t next = 0;
  for (auto _ : state) {
    desk.replay.Replay(reads[next++ % reads.size()]);
    form->Timer_Timer();
  }
  desk.replay.Replay({});
  state.counters["epochs_kept"] =
      static_cast<double>(form->History(serial)->Samples().Samples().Size());
  state.counters["lines_recorded"] =
      static_cast<double>(form->History(serial)->Recorder().Lines());
  static const char* const kLabels[] = {"history window closed", "history window open",
                                        "open and recording"};
  state.SetLabel(kLabels[state.range(0)]);
}
BENCHMARK(BM_PollTickWithHistory)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

// What the history adds to a tick: the three NAV messages of an epoch through the device's
// history (assembly, the sample and the minute bucket), without and with the recording.
void BM_HistoryFeedEpoch(benchmark::State& state) {
  HistoryDesk desk(nullptr, nullptr);
  const QString serial = QString::fromStdU16String(kSerial);
  std::vector<std::array<std::vector<uint8_t>, 3>> epochs;
  for (int i = 0; i < 3600; ++i) {
    const sim::NavSolution s = EpochSolution(i);
    epochs.push_back({sim::NavPvtPayload(s), sim::NavClockPayload(s), sim::NavSatPayload(s)});
  }
  QTemporaryDir dir;
  // The first epoch makes the device's history.
  desk.OnUbxMessage(serial, 0x05, 0x01, 0x07, epochs[0][0]);
  desk.OnUbxMessage(serial, 0x05, 0x01, 0x22, epochs[0][1]);
  desk.OnUbxMessage(serial, 0x05, 0x01, 0x35, epochs[0][2]);
  if (desk.Find(serial) == nullptr) {
    state.SkipWithError("the first epoch made no history");
    return;
  }
  if (state.range(0) == 1) {
    std::string reason;
    desk.Find(serial)->Recorder().Start(
        FileLineWriter::Create(dir.filePath(QStringLiteral("feed.csv")).toStdString(), reason),
        "feed.csv", reason);
  }
  std::size_t next = 1;
  for (auto _ : state) {
    const auto& e = epochs[next++ % epochs.size()];
    desk.OnUbxMessage(serial, 0x05, 0x01, 0x07, e[0]);
    desk.OnUbxMessage(serial, 0x05, 0x01, 0x22, e[1]);
    desk.OnUbxMessage(serial, 0x05, 0x01, 0x35, e[2]);
  }
  state.counters["lines_recorded"] = static_cast<double>(desk.Find(serial)->Recorder().Lines());
  state.SetLabel(state.range(0) == 1 ? "recording" : "not recording");
}
BENCHMARK(BM_HistoryFeedEpoch)->DenseRange(0, 1)->Unit(benchmark::kMicrosecond);

// The history window's redraw of each span over a full day at 1 Hz, painting included.
void BM_HistoryRefresh(benchmark::State& state) {
  DeviceHistory history("QTX00001");
  for (int i = 0; i < 86'400; ++i) {
    HistorySample s;
    s.utc_ms = kFirstEpochMs + static_cast<int64_t>(i) * 1000;
    s.satellites_used = static_cast<uint8_t>(12 + (i / 300) % 9);
    s.cno_avg_dbhz = static_cast<float>(35.0 + (i % 97) * 0.05);
    s.drift_ns_per_s = -120 + (i / 60) % 40;
    s.fix_type = 3;
    s.flags = (i / 3600) % 7 == 3 ? kSampleFixOk : kSampleFixOk | kSampleAntennaOk | kSampleSignalOk;
    history.Samples().Add(s);
  }
  HistoryWindow window(history, nullptr, nullptr, nullptr);
  window.show();
  window.ChooseSpan(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    window.Refresh();
    window.repaint();
  }
  state.SetLabel(kHistorySpans[static_cast<std::size_t>(state.range(0))].label);
}
BENCHMARK(BM_HistoryRefresh)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qtx::bench
