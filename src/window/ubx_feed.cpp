// Feeding receiver bytes to the frame parser and handing each verified frame on.
#include "frmMain.h"
#include "gnss/ubx_parser.h"

namespace qtx {

void frmMain::ParseUbxByte(uint8_t b) {
  if (qtx::ParseUbxByte(state, b)) {
    HandleUbxMessage();
    // Only now may the next frame overwrite the message that was just handled.
    FinishUbxMessage(state);
  }
}

void frmMain::UpdateUbxChecksum(uint8_t b) { qtx::UpdateUbxChecksum(state, b); }

}  // namespace qtx
