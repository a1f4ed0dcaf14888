// The out-of-line part of the UBX frame parser: ending a message, a fresh start, and the bytes
// taken while candidate frames begun inside another frame are open.
#include "gnss/ubx_parser.h"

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
}  // namespace qtx
