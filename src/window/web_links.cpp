// The map link of the position and the logo's link to the maker's site.
#include <QPointer>

#include "frmMain.h"
#include "window_texts.h"
#include "config/message_boxes.h"
#include "device/device_family.h"
#include "diag/map_link.h"
#include "diag/url_opener.h"

namespace qtx {

void frmMain::GPSposition_Click() {
  if (state.PositionShown != kSet) return;
  // A position is shown only after a NAV-PVT stored one; without it there is nothing to map.
  if (!state.Latitude || !state.Longitude) return;
  OpenInBrowser(
      MapSearchAddress(family::kMapServiceHost, *state.Latitude, *state.Longitude));
}

void frmMain::Label12_Click() { GPSposition_Click(); }

void frmMain::Image1_Click() { OpenInBrowser(family::kMakerSite); }

void frmMain::OpenInBrowser(const std::string& address) {
  if (platform.browser->Open(address)) return;
  ShowAddressToCopy(address);
}

void frmMain::ShowAddressToCopy(const std::string& address) {
  // Without a browser the user still gets the address, to copy into one by hand.
  platform.messages->ShowAddress(this, QString::fromUtf8(texts::kNoBrowserTitle),
                                 QString::fromUtf8(texts::kNoBrowserText),
                                 QString::fromStdString(address));
}

void frmMain::WatchBrowserFailures() {
  if (platform.browser == nullptr) return;
  // The opener may outlive the window: its handler must not reach a window that is gone.
  const QPointer<frmMain> self(this);
  platform.browser->SetLaterFailureHandler([self](const std::string& address) {
    if (self && !self->shutDown) self->ShowAddressToCopy(address);
  });
}

}  // namespace qtx
