// Frames that start inside an unfinished frame. A sync pair in line noise, followed by a length
// read from the noise, would otherwise hold the parser for up to 32 KB while the real frames
// behind it go by. Every sync pair met inside an open frame starts a further candidate; the
// first candidate whose checksum matches when its last byte arrives is the frame, and every
// other open candidate is dropped with it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <queue>
#include <span>
#include <vector>

namespace qtx {

// One candidate frame that began inside another; positions count the bytes recorded since the
// first of them began.
struct UbxCandidate {
  uint64_t next = 0;      // the position of the byte that decides its next step
  uint64_t start = 0;     // the position of its class byte
  uint16_t length = 0;    // payload length, once its header is complete
  uint8_t step = 0;       // which of its bytes `next` is (see ubx_resync.cpp)
};

// The candidate frames other than the one the parser's own fields follow, and the bytes they
// need: the stream since the first of them began, with running sums from which the checksum of
// any stretch follows in constant time, so a flood of false sync pairs costs no more per byte.
class UbxResync {
 public:
  // The previous byte was sync byte 1 and lay inside an open frame.
  bool pendingSync1 = false;

  bool Active() const { return pendingSync1 || !open_.empty(); }
  bool HasOpenCandidates() const { return !open_.empty(); }

  // Records byte b while candidates are open.
  void Record(uint8_t b);
  // How many bytes from here on can be recorded with RecordRun before a candidate must decide
  // on one: they are none of its deciding bytes. 0 when no candidate is open.
  std::size_t BytesBeforeNextDecision() const {
    return open_.empty() ? 0 : static_cast<std::size_t>(open_.top().next - recorded_);
  }
  // Records n bytes none of which a candidate decides on (at most BytesBeforeNextDecision()).
  void RecordRun(const uint8_t* bytes, std::size_t n);
  // Starts a candidate whose class byte is the next byte recorded.
  void OpenCandidate();

  // A candidate whose last checksum byte just arrived and matched.
  struct Complete {
    uint8_t messageClass = 0;
    uint8_t messageId = 0;
    uint16_t length = 0;
    uint8_t checksumA = 0;
    uint8_t checksumB = 0;
    uint64_t payloadStart = 0;
  };
  // Decides every candidate whose deciding byte was the one recorded last. Returns true and
  // fills done with the earliest-starting frame that completed there, if one did.
  bool Decide(Complete& done);
  // Copies the payload of a completed candidate out of the recorded bytes.
  void CopyPayload(const Complete& done, std::span<uint8_t> out) const;
  // Drops every candidate and the recorded bytes.
  void Clear();

 private:
  struct Later {
    bool operator()(const UbxCandidate& a, const UbxCandidate& b) const {
      return a.next != b.next ? a.next > b.next : a.start > b.start;
    }
  };
  static constexpr std::size_t kWindow = 65536;  // a power of two above the largest frame
  static constexpr std::size_t kMask = kWindow - 1;

  uint8_t At(uint64_t position) const { return bytes_[position & kMask]; }
  // Checksums A and B over the recorded bytes [from, to).
  void ChecksumOf(uint64_t from, uint64_t to, uint8_t& a, uint8_t& b) const;

  std::priority_queue<UbxCandidate, std::vector<UbxCandidate>, Later> open_;
  std::vector<uint8_t> bytes_;  // the recorded stream, kWindow bytes once used
  std::vector<uint8_t> sumA_;   // sum of the bytes before each position, modulo 256
  std::vector<uint8_t> sumW_;   // sum of position x byte before each position, modulo 256
  uint64_t recorded_ = 0;       // bytes recorded since the first open candidate began
};

}  // namespace qtx
