// The out-of-line part of the UBX frame parser.
#include "gnss/ubx_parser.h"

namespace qtx {

void FinishUbxMessage(UbxFrameState& state) {
  detail::SetParserState(state, UbxParserState::kSync1);
}

}  // namespace qtx
