// The device caption row while no device is open: why the window is empty, in the place the
// user looks first. The text may take several lines, over the value rows that stay empty
// without a device; the row returns to its designed place once a device is open.
#include <QLabel>
#include <utility>
#include <vector>

#include "frmMain.h"
#include "no_device_text.h"
#include "device/hid_platform.h"

namespace qtx {

namespace {

// From the caption row down to the firmware row, up to the logo.
constexpr int kReasonX = 1815;
constexpr int kReasonY = 210;
constexpr int kReasonWidth = 2955;
constexpr int kReasonHeight = 1125;

}  // namespace

void frmMain::UpdateNoDeviceCaption() {
  if (state.DeviceOpen == kSet) {
    if (!noDeviceCaptionShown) return;
    noDeviceCaptionShown = false;
    lblProduct->setWordWrap(false);
    lblProduct->setGeometry(captionRowGeometry);
    return;
  }
  if (!noDeviceCaptionShown) {
    noDeviceCaptionShown = true;
    captionRowGeometry = lblProduct->geometry();
    lblProduct->setWordWrap(true);
    Place(lblProduct, kReasonX, kReasonY, kReasonWidth, kReasonHeight);
  }
  std::vector<OpenFailure> failures = platform.hid->OpenFailures();
  // Rebuilt only when the reasons changed or something else set the row meanwhile.
  if (noDeviceCaption.isNull() || failures != noDeviceCaptionFailures ||
      lblProduct->text() != noDeviceCaption) {
    noDeviceCaption = QStringLiteral(" ") + NoDeviceText(failures);
    noDeviceCaptionFailures = std::move(failures);
    SetCaption(lblProduct, noDeviceCaption);
  }
  // Readable, not greyed out like the rest of the empty window.
  lblProduct->setEnabled(true);
}

}  // namespace qtx
