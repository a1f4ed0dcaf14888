// Feeding receiver bytes to the frame parser.
#include "app/frmMain.h"

namespace qtx {

void frmMain::ParseUbxByte(uint8_t) {}
void frmMain::UpdateUbxChecksum(uint8_t) {}

}  // namespace qtx
