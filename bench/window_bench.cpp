// The window's own costs on the simulated bus, offscreen: one poll tick handling a full read,
// loading the settings, start-up to the first paint, the search while no device is attached,
// and the resident memory these leave.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QEvent>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bench_window.h"
#include "capture.h"
#include "epoch_reads.h"
#include "hidapi_platform.h"
#include "parse_loops.h"
#include "device/device_family.h"
#include "history/device_history.h"

#ifdef QTX_HAVE_GPSD_PACKET
#include "gpsd_lexer.h"
#endif

namespace qtx::bench {
namespace {

// kB of VmRSS or VmHWM of this process.
double ProcessKb(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string key;
  while (status >> key) {
    if (key == field) {
      double kb = 0;
      status >> kb;
      return kb;
    }
    status.ignore(1 << 12, '\n');
  }
  return 0;
}

void AddMemoryCounters(benchmark::State& state) {
  state.counters["rss_MB"] = ProcessKb("VmRSS:") / 1024.0;
  state.counters["peak_rss_MB"] = ProcessKb("VmHWM:") / 1024.0;
}

// The receiver bytes of full reads: 0 idle filler only, 1 frames the window does not use (the
// capture's shape, another class), 2 one navigation epoch then filler, a new epoch in every read
// (a second on, the receiver a little further, every satellite's C/N0 changed), as a device
// sends them, 3 a backlog dense with navigation epochs (about 17 per read), the worst case.
std::vector<std::vector<uint8_t>> FullReads(int64_t kind) {
  // Ten minutes of distinct epochs; a tick never sees the epoch of the tick before it again.
  constexpr int kEpochReads = 600;
  if (kind == 2) return EpochReads(kEpochReads, EpochShape{.satellites = 20, .moving = true});
  constexpr std::size_t kReceiverBytes = kReceiverBytesPerReport * kReportsPerFullRead;
  std::vector<uint8_t> capture;
  if (kind == 1 || kind == 3) {
    capture = MakeReceiverCapture(240, nullptr, kind == 1 ? 0x0A : 0x01);
  } else {
    capture.resize(kReceiverBytes, 0xFF);
  }
  // Consecutive reads of the capture, so frames run across reads as they do from a device.
  std::vector<std::vector<uint8_t>> reads;
  std::size_t offset = 0;
  for (int i = 0; i < (capture.size() > kReceiverBytes ? 32 : 1); ++i) {
    reads.push_back(FullRead(capture, offset));
  }
  return reads;
}

// The timed tick, in a function of its own so that callgrind can count its instructions alone
// (--toggle-collect on it), without start-up and the warm-up ticks.
[[gnu::noinline]] void MeasuredTick(BenchForm& form) {
  form.Timer_Timer();
  benchmark::ClobberMemory();
}

void BM_PollTickFullRead(benchmark::State& state) {
  SimulatedDesk desk;
  desk.bus.AddDevice(sim::DeviceIdentity::ForModel(family::kProductId7308, u"QTX00001"));
  const std::unique_ptr<BenchForm> form = desk.StartWindow();
  const std::vector<std::vector<uint8_t>> reads = FullReads(state.range(0));
  std::size_t next = 0;
  // The window's first exposure paints everything once; that is start-up, not a tick.
  for (int i = 0; i < 3; ++i) {
    desk.replay.Replay(reads[next++ % reads.size()]);
    form->Timer_Timer();
  }
  for (auto _ : state) {
    desk.replay.Replay(reads[next++ % reads.size()]);
    MeasuredTick(*form);
  }
  desk.replay.Replay({});
  constexpr double kReadBytes = kReportLength * kReportsPerFullRead;
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kReadBytes));
  // The link needs 13,000 / 64 ms to deliver such a read.
  state.counters["x_link"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * kReadBytes / 64000.0, benchmark::Counter::kIsRate);
  static const char* const kLabels[] = {"idle filler", "unused frames", "a new NAV epoch",
                                        "NAV backlog"};
  state.SetLabel(kLabels[state.range(0)]);
  AddMemoryCounters(state);
}
BENCHMARK(BM_PollTickFullRead)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);

// The shown device's tick with a new NAV epoch in every read (as /2 above) while range(0) more
// devices of the family are attached and read for their histories; 10 ms of virtual time pass
// per tick, as the timer's interval, so each of them queues what a device sends in that time.
// /0 is the anchor: the same ticks with the shown device alone.
void BM_PollTickBesideAttached(benchmark::State& state) {
  SimulatedDesk desk;
  desk.bus.AddDevice(sim::DeviceIdentity::ForModel(family::kProductId7308, u"QTX00001"));
  for (int64_t i = 0; i < state.range(0); ++i) {
    sim::ReceiverConfig receiver;
    receiver.solutionPeriodMs = 100;  // an epoch a second at the window's rate, as a device
    receiver.fixAfterMs = 0;
    desk.bus.AddDevice(sim::DeviceIdentity::ForModel(
                           family::kProductId7310, u"QTX0000" + std::u16string(1, u'2' + static_cast<char16_t>(i))),
                       receiver);
  }
  const std::unique_ptr<BenchForm> form = desk.StartWindow();
  const std::vector<std::vector<uint8_t>> reads = FullReads(2);
  std::size_t next = 0;
  for (int i = 0; i < 3; ++i) {
    desk.replay.Replay(reads[next++ % reads.size()]);
    form->Timer_Timer();
  }
  for (auto _ : state) {
    desk.clock.Advance(10);
    desk.replay.Replay(reads[next++ % reads.size()]);
    MeasuredTick(*form);
  }
  desk.replay.Replay({});
  uint64_t others = 0;
  for (int64_t i = 0; i < state.range(0); ++i) {
    if (const DeviceHistory* h = form->History(QString::fromStdU16String(
            u"QTX0000" + std::u16string(1, u'2' + static_cast<char16_t>(i))))) {
      others += h->Samples().EpochsAdded();
    }
  }
  state.counters["other_epochs"] = static_cast<double>(others);
  state.SetLabel(state.range(0) == 0 ? "shown device alone" : "beside attached devices");
}
BENCHMARK(BM_PollTickBesideAttached)->Arg(0)->Arg(1)->Arg(3)->Unit(benchmark::kMicrosecond);

#ifdef QTX_HAVE_GPSD_PACKET
// The anchor of the tick figures: gpsd's lexer framing the receiver bytes of the same reads,
// 62 bytes at a time as the reports carry them.
void BM_GpsdFullRead(benchmark::State& state) {
  if (gpsd::fvi_size_buffer != gpsd::kBufferSize ||
      gpsd::fvi_size_lexer < sizeof(gpsd::LexerHead)) {
    state.SkipWithError("libgpsdpacket's lexer record is not the one this benchmark knows");
    return;
  }
  std::vector<std::vector<uint8_t>> receiverBytes;
  for (const std::vector<uint8_t>& read : FullReads(state.range(0))) {
    std::vector<uint8_t> bytes;
    for (std::size_t at = 0; at + kReportLength <= read.size(); at += kReportLength) {
      bytes.insert(bytes.end(), read.begin() + static_cast<std::ptrdiff_t>(at + 3),
                   read.begin() + static_cast<std::ptrdiff_t>(at + kReportLength));
    }
    receiverBytes.push_back(std::move(bytes));
  }
  void* memory =
      std::aligned_alloc(alignof(std::max_align_t), (gpsd::fvi_size_lexer + 63) / 64 * 64);
  auto* lexer = static_cast<gpsd::LexerHead*>(memory);
  gpsd::lexer_init(lexer);
  std::size_t next = 0;
  uint64_t frames = 0;
  uint64_t nmea = 0;
  for (auto _ : state) {
    const std::vector<uint8_t>& bytes = receiverBytes[next++ % receiverBytes.size()];
    frames += qtx_bench_parse_gpsd(lexer, bytes.data(), bytes.size(), &nmea);
    benchmark::DoNotOptimize(frames);
  }
  state.counters["frames_per_read"] =
      static_cast<double>(frames) / static_cast<double>(state.iterations());
  static const char* const kLabels[] = {"idle filler", "unused frames", "a new NAV epoch",
                                        "NAV backlog"};
  state.SetLabel(kLabels[state.range(0)]);
  std::free(memory);
}
BENCHMARK(BM_GpsdFullRead)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);
#endif

void BM_LoadSettings(benchmark::State& state) {
  SimulatedDesk desk;
  desk.bus.AddDevice(sim::DeviceIdentity::ForModel(family::kProductId7308, u"QTX00001"));
  const std::unique_ptr<BenchForm> form = desk.StartWindow();
  const int64_t before = desk.clock.NowMs();
  for (auto _ : state) form->LoadDeviceSettings();
  // The pauses between requests, which the virtual clock takes instead of the thread.
  state.counters["pause_ms"] =
      static_cast<double>(desk.clock.NowMs() - before) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_LoadSettings)->Unit(benchmark::kMicrosecond);

// Notes the window's first paint.
class PaintWatch : public QObject {
 public:
  bool painted = false;
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) painted = true;
    return false;
  }
};

void BM_StartupToFirstPaint(benchmark::State& state) {
  SimulatedDesk desk;
  desk.bus.AddDevice(sim::DeviceIdentity::ForModel(family::kProductId7308, u"QTX00001"));
  for (auto _ : state) {
    PaintWatch watch;
    auto form = std::make_unique<BenchForm>(desk.Seams());
    form->installEventFilter(&watch);
    form->Form_Load();
    for (int i = 0; i < 1000 && !watch.painted; ++i) QCoreApplication::processEvents();
    if (!watch.painted) state.SkipWithError("the window was never painted");
    state.PauseTiming();
    int cancel = 0;
    form->Form_Unload(cancel);
    form.reset();
    QCoreApplication::processEvents();
    state.ResumeTiming();
  }
  AddMemoryCounters(state);
}
BENCHMARK(BM_StartupToFirstPaint)->Unit(benchmark::kMillisecond);

// One search tick with no device of the family attached, among foreign HID devices.
void BM_SearchTickNoDevice(benchmark::State& state) {
  SimulatedDesk desk;
  for (int i = 0; i < state.range(0); ++i) {
    desk.bus.AddForeignDevice(0x046D, static_cast<uint16_t>(0xC31C + i), u"FOREIGN");
  }
  const std::unique_ptr<BenchForm> form = desk.StartWindow();
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) form->Timer_Timer();
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
  // Searching runs 10 times a second: the share of one core it takes, in percent.
  state.counters["core_share_pct"] =
      elapsed.count() / static_cast<double>(state.iterations()) * 10.0 * 100.0;
  state.counters["foreign_devices"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_SearchTickNoDevice)->Arg(0)->Arg(8)->Unit(benchmark::kMicrosecond);

// The real backend's enumeration on this machine, the part of a search the bus cannot show.
void BM_HidapiEnumerate(benchmark::State& state) {
  HidapiPlatform hid;
  std::size_t found = 0;
  for (auto _ : state) {
    const std::vector<std::string> paths = hid.PresentInterfaces();
    found = paths.size();
    benchmark::DoNotOptimize(found);
  }
  state.counters["hid_interfaces"] = static_cast<double>(found);
}
BENCHMARK(BM_HidapiEnumerate)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace qtx::bench
