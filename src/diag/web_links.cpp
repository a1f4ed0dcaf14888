// The map link of the position and the logo's link to the maker's site.
#include "app/frmMain.h"
#include "device/device_family.h"
#include "diag/map_link.h"
#include "diag/url_opener.h"

namespace qtx {

void frmMain::GPSposition_Click() {
  if (state.PositionShown != kSet) return;
  // A position is shown only after a NAV-PVT stored one; without it there is nothing to map.
  if (!state.Latitude || !state.Longitude) return;
  platform.browser->Open(
      MapSearchAddress(family::kMapServiceHost, *state.Latitude, *state.Longitude));
}

void frmMain::Label12_Click() { GPSposition_Click(); }

void frmMain::Image1_Click() { platform.browser->Open(family::kMakerSite); }

}  // namespace qtx
