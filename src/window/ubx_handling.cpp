// The window's receiver messages: the receiver bytes of the poll loop's reads (poll_loop.cpp)
// framed by the UBX frame parser (gnss/ubx_parser.h), and each verified message handled here:
// NAV-PVT decoded once (gnss/nav_messages.h) and handed to the clock request, the open
// device's history and the time and position captions (gnss/nav_text.h); NAV-CLOCK's drift
// stored; NAV-SAT drawn as the satellite chart; anything else said why it went unused.
#include <QLabel>
#include <QLocale>

#include "frmMain.h"
#include "history_desk.h"
#include "satellite_chart_view.h"
#include "device/monotonic_clock.h"
#include "gnss/chart_layout.h"
#include "gnss/nav_messages.h"
#include "gnss/nav_text.h"
#include "gnss/satellite_chart.h"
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

void frmMain::SetCaptionPaintedAtTickEnd(QLabel* label, const QString& caption) {
  // Only a changed caption repaints at all, as setting the same text does nothing.
  if (label->text() != caption) tickRepaints.Hold(label);
  SetCaption(label, caption);
}

void frmMain::HandleUbxMessage() {
  // A close during the event processing of an earlier message ends the handling of the read.
  if (shutDown) return;
  const std::span<const uint8_t> payload = UbxPayload(state);
  // The messages are the open device's: its log lines name it.
  if (const std::string source = OpenedSerial().toStdString(); source != unusedUbx.Source()) {
    unusedUbx = UnusedUbxLog(source);
  }
  if (!unusedUbx.Usable(state.MessageClass, state.MessageId, payload.size())) return;

  switch (state.MessageId) {
    case kUbxIdNavPvt: {
      // Decoded once up front, so the event processing below cannot see a half-read message.
      const auto pvt = DecodeNavPvt(payload);
      if (!pvt) return;
      // Before the display's event processing, which may let a click close or switch the device.
      FeedHistory(*pvt);
      const bool timeValid = DateTimeValid(pvt->valid);

      if (state.SetClockRequested == kSet && timeValid) SetClockFromNavPvt(*pvt);

      state.Latitude = pvt->lat * 1e-7;
      state.Longitude = pvt->lon * 1e-7;
      state.Altitude = pvt->hMSL * 0.001;
      SetCaptionPaintedAtTickEnd(
          GPSposition, PositionText(*state.Latitude, *state.Longitude, state.Altitude, QLocale()));
      ProcessPendingWindowEvents();
      state.PositionShown = kSet;

      SetCaptionPaintedAtTickEnd(UTC, UtcText(*pvt));
      if (timeValid) ProcessPendingWindowEvents();
      break;
    }
    case kUbxIdNavClock:
      FeedHistory();
      if (const auto drift = DecodeNavClockDrift(payload)) state.ClockDrift = *drift;
      break;
    case kUbxIdNavSat:
      FeedHistory();
      UpdateSatelliteChart();
      break;
    default:
      break;
  }
}

void frmMain::FeedHistory() {
  // The messages come from the device FindTheHid opened, whatever the list shows meanwhile.
  const QString serial = OpenedSerial();
  if (serial.isEmpty()) return;
  histories->OnUbxMessage(serial, static_cast<uint8_t>(state.StatusFlags), state.MessageClass,
                          state.MessageId, UbxPayload(state),
                          platform.steady != nullptr ? platform.steady->NowMs() : 0);
}

void frmMain::FeedHistory(const NavPvt& pvt) {
  const QString serial = OpenedSerial();
  if (serial.isEmpty()) return;
  histories->OnNavPvt(serial, static_cast<uint8_t>(state.StatusFlags), pvt,
                      platform.steady != nullptr ? platform.steady->NowMs() : 0);
}

void frmMain::HandOutDueHistory() {
  if (platform.steady != nullptr) histories->HandOutDue(platform.steady->NowMs());
}

void frmMain::UpdateSatelliteChart() {
  // The window's size is fixed, so the chart's height holds for the whole message.
  const float chartHeight = PicSat->OuterHeightTwips();
  SatelliteChartWalk walk(UbxPayload(state), chartHeight);
  if (!walk.HasHeader()) return;

  state.CnoSum = 0;
  while (walk.Next()) {
    if (const auto bar = walk.Bar()) {
      const auto index = static_cast<std::size_t>(*bar);
      Sat[index].height = walk.Chart().bars[index].height;
      Sat[index].top = walk.Chart().bars[index].top;
      state.CnoSum = walk.Tally().cnoSum;
      // Kept for the bar's tooltip: which satellite it is.
      const NavSatBlock& block = *walk.Block();
      SatSignal[index] = BarSatellite{block.gnssId, block.svId, block.cno};
    }
    // The chart repaints once, after the flattening below, not for every bar it places.
    ProcessPendingWindowEventsBetweenBlocks();
  }
  const SatelliteChart& chart = walk.Finish();

  for (std::size_t i = static_cast<std::size_t>(chart.satCount); i < Sat.size(); ++i) {
    FlattenBar(Sat[i], chartHeight);
  }
  RefreshChart();
  ProcessPendingWindowEvents();

  state.SatCount = chart.satCount;
  state.CnoSum = chart.cnoSum;
  Sat_average.height = chart.averageBar.height;
  Sat_average.top = chart.averageBar.top;
  if (chart.averageColour) {
    Sat_average.fill = *chart.averageColour;
    Sat_average.border = *chart.averageColour;
  }
  RefreshChart();
}

}  // namespace qtx
