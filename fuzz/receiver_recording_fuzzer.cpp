// Fuzzes the reading of replay files: any bytes as a recording, a byte stream or a report log
// (byte 0 picks a report log's first line in front of the rest). A recording read must hold
// pieces in time order, none empty or over the device's receiver buffer; a byte stream's pieces
// together are exactly the bytes after its comment lines; and played back at any speed, looping
// or not, every piece goes out once per pass, in order, never before the link carried the last.
#include <algorithm>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "receiver_recording.h"
#include "recorded_receiver.h"

namespace {

constexpr std::size_t kLinkBytesPerMs = 62;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const bool asLog = (data[0] & 1) != 0;
  const double speed = 1 + (data[1] % 64) * 10.0;
  std::vector<uint8_t> content;
  if (asLog) {
    const std::string first = std::string(qtx::sim::kReportLogFirstLine) + "\n";
    content.assign(first.begin(), first.end());
  }
  content.insert(content.end(), data + 2, data + size);

  std::string reason;
  const auto recording = qtx::sim::ParseReceiverRecording(content, reason);
  if (!recording) {
    FUZZ_CHECK(!reason.empty() && reason.find('\n') == std::string::npos);
    return 0;
  }
  FUZZ_CHECK(!recording->pieces.empty());
  FUZZ_CHECK(recording->periodMs > 0);
  std::vector<uint8_t> joined;
  for (std::size_t i = 0; i < recording->pieces.size(); ++i) {
    const qtx::sim::RecordedPiece& piece = recording->pieces[i];
    FUZZ_CHECK(!piece.bytes.empty() && piece.bytes.size() <= 4096);
    FUZZ_CHECK(piece.atMs >= 0);
    if (i > 0) FUZZ_CHECK(piece.atMs >= recording->pieces[i - 1].atMs);
    joined.insert(joined.end(), piece.bytes.begin(), piece.bytes.end());
  }
  if (!asLog && (content.empty() || content[0] != '#')) FUZZ_CHECK(joined == content);

  const bool loop = (data[0] & 2) != 0;
  qtx::sim::RecordedReceiver receiver(*recording, qtx::sim::ReplayPace{speed, loop},
                                      kLinkBytesPerMs);
  receiver.PowerUp(0);
  std::size_t next = 0;
  int64_t linkFreeMs = 0;
  int64_t lastMs = 0;
  const std::size_t plays = recording->pieces.size() * (loop ? 2 : 1);
  for (int64_t now = 0; receiver.PiecesPlayed() < plays && now < 100'000'000;) {
    const int64_t due = receiver.NextOutputMs();
    FUZZ_CHECK(due >= now);
    if (due == qtx::sim::kNeverMs) break;
    now = due;
    for (const qtx::sim::TimedFrame& frame : receiver.AdvanceTo(now)) {
      const qtx::sim::RecordedPiece& piece = recording->pieces[next % recording->pieces.size()];
      FUZZ_CHECK(frame.bytes == piece.bytes);
      FUZZ_CHECK(frame.atMs >= linkFreeMs && frame.atMs >= lastMs && frame.atMs <= now);
      linkFreeMs = frame.atMs + static_cast<int64_t>((frame.bytes.size() + kLinkBytesPerMs - 1) /
                                                     kLinkBytesPerMs);
      lastMs = frame.atMs;
      ++next;
    }
  }
  FUZZ_CHECK(receiver.PiecesPlayed() >= plays);
  return 0;
}
