// The out-of-line part of the UBX frame parser (gnss/ubx_parser.h): ending a message, a fresh
// start, the bytes taken while candidate frames begun inside another frame are open, and those
// candidates, decided by byte positions and running sums.
#include "gnss/ubx_parser.h"

#include <algorithm>
#include <span>

namespace qtx {

void FinishUbxMessage(UbxFrameState& state) {
  detail::SetParserState(state, UbxParserState::kSync1);
}

void ResetUbxParser(UbxFrameState& state) {
  detail::SetParserState(state, UbxParserState::kSync1);
  state.Resync.Clear();
}

namespace detail {

bool ParseUbxByteResyncing(UbxFrameState& state, uint8_t b) {
  UbxResync& resync = state.Resync;
  const bool ownFrameOpen = InsideUbxFrame(state);
  const bool candidatesOpen = resync.HasOpenCandidates();
  const bool inside = ownFrameOpen || candidatesOpen;
  const bool syncPair = resync.pendingSync1 && b == kUbxSync2;
  resync.pendingSync1 = false;
  resync.Record(b);

  // The parser's own frame began first, so it wins a tie; while only candidates are open the
  // bytes are theirs, and the parser's own fields wait outside a frame.
  if (ownFrameOpen || !candidatesOpen) {
    if (StepUbxFrame(state, b)) {
      resync.Clear();
      return true;
    }
  }
  UbxResync::Complete done;
  if (candidatesOpen && resync.Decide(done)) {
    state.MessageClass = done.messageClass;
    state.MessageId = done.messageId;
    state.PayloadLength = static_cast<int16_t>(done.length);
    state.PayloadIndex = static_cast<int16_t>(done.length);
    resync.CopyPayload(done, std::span<uint8_t>(state.PayloadBuffer).first(done.length));
    state.ChecksumA = done.checksumA;
    state.ChecksumB = done.checksumB;
    SetParserState(state, UbxParserState::kChecksumB);
    return true;
  }
  if (syncPair) {
    if (InsideUbxFrame(state) || resync.HasOpenCandidates()) {
      resync.OpenCandidate();
    } else {
      // Nothing is open any more: the parser's own fields take the new frame.
      state.ChecksumA = 0;
      state.ChecksumB = 0;
      SetParserState(state, UbxParserState::kClass);
    }
  }
  resync.pendingSync1 = inside && b == kUbxSync1;
  return false;
}

}  // namespace detail

namespace {

// The steps of a candidate, named by the byte `next` points at.
enum Step : uint8_t { kClassByte, kIdByte, kLengthHighByte, kChecksumAByte, kChecksumBByte };

}  // namespace

void UbxResync::Record(uint8_t b) {
  if (open_.empty()) return;
  const uint64_t p = recorded_++;
  bytes_[p & kMask] = b;
  sumA_[(p + 1) & kMask] = static_cast<uint8_t>(sumA_[p & kMask] + b);
  sumW_[(p + 1) & kMask] = static_cast<uint8_t>(sumW_[p & kMask] + (p & 0xFF) * b);
}

void UbxResync::RecordRun(const uint8_t* bytes, std::size_t n) {
  if (open_.empty()) return;
  uint64_t p = recorded_;
  uint8_t sum = sumA_[p & kMask];
  uint8_t weighted = sumW_[p & kMask];
  for (std::size_t i = 0; i < n; ++i, ++p) {
    const uint8_t b = bytes[i];
    bytes_[p & kMask] = b;
    sum = static_cast<uint8_t>(sum + b);
    weighted = static_cast<uint8_t>(weighted + (p & 0xFF) * b);
    sumA_[(p + 1) & kMask] = sum;
    sumW_[(p + 1) & kMask] = weighted;
  }
  recorded_ = p;
}

void UbxResync::OpenCandidate() {
  if (open_.empty()) {
    if (bytes_.empty()) {
      bytes_.assign(kWindow, 0);
      sumA_.assign(kWindow, 0);
      sumW_.assign(kWindow, 0);
    }
    recorded_ = 0;
    sumA_[0] = 0;
    sumW_[0] = 0;
  }
  open_.push(UbxCandidate{recorded_, recorded_, 0, kClassByte});
}

void UbxResync::ChecksumOf(uint64_t from, uint64_t to, uint8_t& a, uint8_t& b) const {
  // A is the sum of the bytes; B weighs each byte by how many sums it entered: (to - i) x byte.
  const auto sum = static_cast<uint8_t>(sumA_[to & kMask] - sumA_[from & kMask]);
  const auto weighted = static_cast<uint8_t>(sumW_[to & kMask] - sumW_[from & kMask]);
  a = sum;
  b = static_cast<uint8_t>((to & 0xFF) * sum - weighted);
}

bool UbxResync::Decide(Complete& done) {
  if (open_.empty() || recorded_ == 0) return false;
  const uint64_t p = recorded_ - 1;
  bool completed = false;
  while (!open_.empty() && open_.top().next == p) {
    UbxCandidate c = open_.top();
    open_.pop();
    const uint8_t b = At(p);
    switch (c.step) {
      case kClassByte:
      case kIdByte:
        if (b == kUbxRefusedHeaderByte) continue;
        c.next = c.step == kClassByte ? p + 1 : p + 2;
        c.step = c.step == kClassByte ? kIdByte : kLengthHighByte;
        break;
      case kLengthHighByte:
        if (b >= kUbxFirstOversizeLengthHigh) continue;
        c.length = static_cast<uint16_t>(b << 8 | At(p - 1));
        c.next = p + 1 + c.length;
        c.step = kChecksumAByte;
        break;
      case kChecksumAByte: {
        uint8_t a = 0;
        uint8_t sumB = 0;
        ChecksumOf(c.start, p, a, sumB);
        if (b != a) continue;
        c.next = p + 1;
        c.step = kChecksumBByte;
        break;
      }
      default: {
        uint8_t a = 0;
        uint8_t sumB = 0;
        ChecksumOf(c.start, p - 1, a, sumB);
        if (b != sumB) continue;
        // Candidates of one position leave the queue earliest start first: the first is kept.
        if (!completed) {
          completed = true;
          done = Complete{At(c.start), At(c.start + 1), c.length, a, sumB, c.start + 4};
        }
        continue;
      }
    }
    open_.push(c);
  }
  if (completed) {
    Clear();
  } else if (open_.empty()) {
    recorded_ = 0;
  }
  return completed;
}

void UbxResync::CopyPayload(const Complete& done, std::span<uint8_t> out) const {
  const std::size_t n = std::min<std::size_t>(done.length, out.size());
  for (std::size_t i = 0; i < n; ++i) out[i] = At(done.payloadStart + i);
}

void UbxResync::Clear() {
  open_ = {};
  recorded_ = 0;
  pendingSync1 = false;
}

}  // namespace qtx
