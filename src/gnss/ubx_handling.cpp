// Feeding receiver bytes to the frame parser and handling each complete message.
#include "app/frmMain.h"

namespace qtx {

void frmMain::ParseUbxByte(uint8_t) {}
void frmMain::UpdateUbxChecksum(uint8_t) {}
void frmMain::HandleUbxMessage() {}

}  // namespace qtx
