// Frames the benchmark capture a fixed number of times with each framing loop, for callgrind to
// count instructions per byte (bench/callgrind.sh):
// qtx_ubx_instructions reports|window|baseline|gpsd [noisy]; noisy takes the noisy-line capture.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "capture.h"
#include "parse_loops.h"

#ifdef QTX_HAVE_GPSD_PACKET
#include "gpsd_lexer.h"
#endif

int main(int argc, char** argv) {
  const char* loop = argc > 1 ? argv[1] : "window";
  constexpr int kPasses = 20;
  const bool noisy = argc > 2 && std::strcmp(argv[2], "noisy") == 0;
  const std::vector<uint8_t> capture = noisy ? qtx::bench::MakeNoisyReceiverCapture(240)
                                             : qtx::bench::MakeReceiverCapture(240);
  uint64_t frames = 0;
  if (std::strcmp(loop, "reports") == 0) {
    // The poll tick's framing over the capture packed into reports, a full read at a time.
    const std::vector<uint8_t> reports = qtx::bench::PackIntoReports(capture);
    constexpr std::size_t kRead = qtx::bench::kReportLength * qtx::bench::kReportsPerFullRead;
    const auto state = std::make_unique<qtx::UbxFrameState>();
    for (int i = 0; i < kPasses; ++i) {
      for (std::size_t at = 0; at < reports.size(); at += kRead) {
        frames += qtx_bench_frame_reports(state.get(), reports.data() + at,
                                          std::min(kRead, reports.size() - at));
      }
    }
  } else if (std::strcmp(loop, "window") == 0) {
    const auto state = std::make_unique<qtx::AppState>();
    for (int i = 0; i < kPasses; ++i)
      frames += qtx_bench_parse_window(state.get(), capture.data(), capture.size());
  } else if (std::strcmp(loop, "baseline") == 0) {
    const auto state = std::make_unique<qtx::bench::UbxBaselineState>();
    for (int i = 0; i < kPasses; ++i)
      frames += qtx_bench_parse_baseline(state.get(), capture.data(), capture.size());
  } else if (std::strcmp(loop, "gpsd") == 0) {
#ifdef QTX_HAVE_GPSD_PACKET
    void* memory = std::calloc(1, qtx::bench::gpsd::fvi_size_lexer);
    auto* lexer = static_cast<qtx::bench::gpsd::LexerHead*>(memory);
    qtx::bench::gpsd::lexer_init(lexer);
    uint64_t nmea = 0;
    for (int i = 0; i < kPasses; ++i)
      frames += qtx_bench_parse_gpsd(lexer, capture.data(), capture.size(), &nmea);
    std::free(memory);
#else
    std::fprintf(stderr, "built without libgpsdpacket\n");
    return 2;
#endif
  } else {
    std::fprintf(stderr, "usage: %s reports|window|baseline|gpsd [noisy]\n", argv[0]);
    return 2;
  }
  // The byte count callgrind's total is divided by.
  std::printf("bytes %zu frames %llu\n", capture.size() * kPasses,
              static_cast<unsigned long long>(frames));
  return 0;
}
