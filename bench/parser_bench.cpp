// Throughput of framing the receiver stream on the same 50 MB captures, clean (argument 0) and
// from a noisy line (argument 1): the window's whole-read framing over the input reports, its
// byte-at-a-time parser, the plain baseline loop and gpsd's packet lexer fed 62-byte reads; and
// typed frequency text to its wire pair. Argument 2 frames the 240-epoch capture again and
// again, so it stays in the cache as a read the kernel has just written does.
#include <benchmark/benchmark.h>

#include <QLocale>
#include <QString>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <vector>

#include "capture.h"
#include "parse_loops.h"
#include "config/frequency_pair.h"

#ifdef QTX_HAVE_GPSD_PACKET
#include "gpsd_lexer.h"
#endif

namespace qtx::bench {
namespace {

// A full-speed HID interrupt endpoint: 64 bytes per 1 ms frame.
constexpr double kLinkBytesPerSecond = 64000.0;

constexpr int64_t kInCache = 2;
constexpr int kInCacheEpochs = 240;

const std::vector<uint8_t>& Capture(int64_t which) {
  if (which == kInCache) {
    static const std::vector<uint8_t> small = MakeReceiverCapture(kInCacheEpochs);
    return small;
  }
  return which != 0 ? LargeNoisyCapture() : LargeCapture();
}

// The frames a capture was written with, to set the counts found against.
void CountWritten(benchmark::State& state, int64_t which) {
  CaptureStats stats;
  if (which == kInCache) {
    MakeReceiverCapture(kInCacheEpochs, &stats);
  } else if (which != 0) {
    LargeNoisyCapture(&stats);
  } else {
    MakeReceiverCapture(kLargeCaptureEpochs, &stats);
  }
  state.counters["frames_written"] = static_cast<double>(stats.frames);
  state.SetLabel(which == kInCache ? "clean, in cache" : which != 0 ? "noisy line" : "clean");
}

// The loop's own clock, for a per-byte figure printed as a plain number.
using Clock = std::chrono::steady_clock;

void ReportThroughput(benchmark::State& state, std::size_t bytesPerIteration, uint64_t frames,
                      Clock::time_point start) {
  const std::chrono::duration<double, std::nano> elapsed = Clock::now() - start;
  const auto bytes =
      static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytesPerIteration);
  state.SetBytesProcessed(bytes);
  state.counters["ns_per_byte"] = elapsed.count() / static_cast<double>(bytes);
  state.counters["x_link"] = benchmark::Counter(static_cast<double>(bytes) / kLinkBytesPerSecond,
                                                benchmark::Counter::kIsRate);
  state.counters["frames"] = static_cast<double>(frames);
}

// What the poll tick runs: the capture packed into 65-byte reports, framed a read at a time.
void BM_WindowFraming(benchmark::State& state) {
  const std::vector<uint8_t>& capture = Capture(state.range(0));
  const std::vector<uint8_t> reports = PackIntoReports(capture);
  const std::size_t readBytes = kReportLength * kReportsPerFullRead;
  const auto frame = std::make_unique<UbxFrameState>();
  uint64_t frames = 0;
  const Clock::time_point start = Clock::now();
  for (auto _ : state) {
    frames = 0;
    for (std::size_t at = 0; at < reports.size(); at += readBytes) {
      frames += qtx_bench_frame_reports(frame.get(), reports.data() + at,
                                        std::min(readBytes, reports.size() - at));
    }
    benchmark::DoNotOptimize(frames);
  }
  ReportThroughput(state, capture.size(), frames, start);
  CountWritten(state, state.range(0));
}
BENCHMARK(BM_WindowFraming)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WindowFraming)->Arg(kInCache)->Unit(benchmark::kMicrosecond);

void BM_FrameParser(benchmark::State& state) {
  const std::vector<uint8_t>& capture = Capture(state.range(0));
  const auto app = std::make_unique<AppState>();
  uint64_t frames = 0;
  const Clock::time_point start = Clock::now();
  for (auto _ : state) {
    frames = qtx_bench_parse_window(app.get(), capture.data(), capture.size());
    benchmark::DoNotOptimize(frames);
  }
  ReportThroughput(state, capture.size(), frames, start);
  CountWritten(state, state.range(0));
}
BENCHMARK(BM_FrameParser)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_Baseline(benchmark::State& state) {
  const std::vector<uint8_t>& capture = Capture(state.range(0));
  const auto scan = std::make_unique<UbxBaselineState>();
  uint64_t frames = 0;
  const Clock::time_point start = Clock::now();
  for (auto _ : state) {
    frames = qtx_bench_parse_baseline(scan.get(), capture.data(), capture.size());
    benchmark::DoNotOptimize(frames);
  }
  ReportThroughput(state, capture.size(), frames, start);
  CountWritten(state, state.range(0));
}
BENCHMARK(BM_Baseline)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Baseline)->Arg(kInCache)->Unit(benchmark::kMicrosecond);

#ifdef QTX_HAVE_GPSD_PACKET
void BM_GpsdPacketLexer(benchmark::State& state) {
  if (gpsd::fvi_size_buffer != gpsd::kBufferSize ||
      gpsd::fvi_size_lexer < sizeof(gpsd::LexerHead)) {
    state.SkipWithError("libgpsdpacket's lexer record is not the one this benchmark knows");
    return;
  }
  void* memory =
      std::aligned_alloc(alignof(std::max_align_t), (gpsd::fvi_size_lexer + 63) / 64 * 64);
  auto* lexer = static_cast<gpsd::LexerHead*>(memory);
  gpsd::lexer_init(lexer);
  const std::vector<uint8_t>& capture = Capture(state.range(0));
  uint64_t frames = 0;
  uint64_t nmea = 0;
  const Clock::time_point start = Clock::now();
  for (auto _ : state) {
    nmea = 0;
    frames = qtx_bench_parse_gpsd(lexer, capture.data(), capture.size(), &nmea);
    benchmark::DoNotOptimize(frames);
  }
  ReportThroughput(state, capture.size(), frames, start);
  state.counters["nmea"] = static_cast<double>(nmea);
  CountWritten(state, state.range(0));
  std::free(memory);
}
BENCHMARK(BM_GpsdPacketLexer)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
#endif

// What one Enter in a frequency box costs before the command goes out.
void BM_FrequencyTextToPair(benchmark::State& state) {
  const QLocale locale =
      state.range(0) == 0 ? QLocale::c() : QLocale(QLocale::German, QLocale::Germany);
  const std::vector<QString> texts =
      state.range(0) == 0
          ? std::vector<QString>{QStringLiteral("10000000"), QStringLiteral("1600000000.5"),
                                 QStringLiteral("25000000.123456789"), QStringLiteral("1e7")}
          : std::vector<QString>{QStringLiteral("10.000.000"), QStringLiteral("1600000000,5"),
                                 QStringLiteral("25000000,123456789"), QStringLiteral("1e7")};
  std::size_t i = 0;
  for (auto _ : state) {
    auto pair = FrequencyPairFromText(texts[i++ % texts.size()], locale);
    benchmark::DoNotOptimize(pair);
  }
  state.SetLabel(locale.name().toStdString());
}
BENCHMARK(BM_FrequencyTextToPair)->Arg(0)->Arg(1);

}  // namespace
}  // namespace qtx::bench
