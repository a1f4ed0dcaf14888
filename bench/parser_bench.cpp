// Throughput of framing the receiver stream: the window's parser, the plain baseline loop and
// gpsd's packet lexer on the same capture, and typed frequency text to its wire pair.
#include <benchmark/benchmark.h>

#include <QLocale>
#include <QString>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <vector>

#include "capture.h"
#include "config/frequency_text.h"
#include "parse_loops.h"

#ifdef QTX_HAVE_GPSD_PACKET
#include "gpsd_lexer.h"
#endif

namespace qtx::bench {
namespace {

// A full-speed HID interrupt endpoint: 64 bytes per 1 ms frame.
constexpr double kLinkBytesPerSecond = 64000.0;

const std::vector<uint8_t>& Capture() {
  static const std::vector<uint8_t> capture = MakeReceiverCapture(240);
  return capture;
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

void BM_FrameParser(benchmark::State& state) {
  const std::vector<uint8_t>& capture = Capture();
  const auto app = std::make_unique<AppState>();
  uint64_t frames = 0;
  const Clock::time_point start = Clock::now();
  for (auto _ : state) {
    frames = qtx_bench_parse_window(app.get(), capture.data(), capture.size());
    benchmark::DoNotOptimize(frames);
  }
  ReportThroughput(state, capture.size(), frames, start);
}
BENCHMARK(BM_FrameParser);

void BM_Baseline(benchmark::State& state) {
  const std::vector<uint8_t>& capture = Capture();
  const auto scan = std::make_unique<UbxBaselineState>();
  uint64_t frames = 0;
  const Clock::time_point start = Clock::now();
  for (auto _ : state) {
    frames = qtx_bench_parse_baseline(scan.get(), capture.data(), capture.size());
    benchmark::DoNotOptimize(frames);
  }
  ReportThroughput(state, capture.size(), frames, start);
}
BENCHMARK(BM_Baseline);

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
  const std::vector<uint8_t>& capture = Capture();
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
  std::free(memory);
}
BENCHMARK(BM_GpsdPacketLexer);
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
