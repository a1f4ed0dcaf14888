// Handling each complete receiver message: the navigation status display.
#include <QLabel>
#include <QLocale>
#include <algorithm>

#include "frmMain.h"
#include "gnss/nav_messages.h"
#include "gnss/nav_text.h"

namespace qtx {

std::span<const uint8_t> frmMain::UbxPayload() const {
  // The parser never stores a negative or oversize length, but the buffer bounds the view anyway.
  const auto length = std::min(static_cast<std::size_t>(std::max<int16_t>(state.PayloadLength, 0)),
                               state.PayloadBuffer.size());
  return std::span<const uint8_t>(state.PayloadBuffer).first(length);
}

void frmMain::SetCaptionPaintedAtTickEnd(QLabel* label, const QString& caption) {
  // Only a changed caption repaints at all, as setting the same text does nothing.
  if (label->text() != caption) tickRepaints.Hold(label);
  SetCaption(label, caption);
}

void frmMain::HandleUbxMessage() {
  // A close during the event processing of an earlier message ends the handling of the read.
  if (shutDown) return;
  if (state.MessageClass != kUbxClassNav) return;
  // Before the display's event processing, which may let a click close or switch the device.
  FeedHistory();

  switch (state.MessageId) {
    case kUbxIdNavPvt: {
      // Decoded once up front, so the event processing below cannot see a half-read message.
      const auto pvt = DecodeNavPvt(UbxPayload());
      if (!pvt) return;
      const bool timeValid = DateTimeValid(pvt->valid);

      if (state.SetClockRequested == kSet && timeValid) SetClockFromNavPvt();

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
      if (const auto drift = DecodeNavClockDrift(UbxPayload())) state.ClockDrift = *drift;
      break;
    case kUbxIdNavSat:
      UpdateSatelliteChart();
      break;
    default:
      break;
  }
}

}  // namespace qtx
