/*
 * Reads one device's navigation stream and feeds it to a ClockTimeline, whose updates go to the
 * caller's print function. The outer loop runs once for each time the device is attached, the
 * inner one for each poll of its stream. When the device goes, the loss is reported and the code
 * waits for the same serial, then starts over on the same timeline.
 */
#include "events_device_watch.h"

#include <QDateTime>

#include <string>
#include <vector>

#include "device_choice.h"
#include "device_opening.h"
#include "exit_codes.h"
#include "nav_stream.h"
#include "send_and_verify.h"
#include "device/input_report_fields.h"

namespace qtx::ctl {

void WatchDeviceEvents(CtlContext& context, std::unique_ptr<DeviceSession> device,
                       const std::function<bool(const events::EventUpdate&)>& print,
                       events::TimelineOptions options) {
  const std::string serial = device->Device().serial;
  // UTC as it stood at the start, advanced by the command's steady clock (virtual in tests).
  const int64_t utcAtStart = QDateTime::currentMSecsSinceEpoch();
  const int64_t steadyAtStart = context.nowMs();
  // A step of the host's clock during the watch does not shift the events: 2000 ms on the steady
  // clock add 2000 ms to the starting time.
  const auto UnixNowMs = [&] { return utcAtStart + (context.nowMs() - steadyAtStart); };
  events::ClockTimeline timeline(serial, options);
  bool writable = true;
  const auto hand = [&](const std::vector<events::EventUpdate>& updates) {
    // After the first refused line nothing more is printed, and both loops end.
    for (const auto& update : updates) writable = writable && print(update);
  };
  const auto attach = [&] {
    hand(timeline.OnAttached(UnixNowMs(), device->Firmware().text));
    if (const auto config = device->ReadConfig()) {
      hand(timeline.OnSettingsRead(*config, UnixNowMs()));
    } else {
      // Failing to read the settings does not end the watch; the stream can still give events.
      context.err << "qtx-gpsdoctl events: " << PrintableText(serial) << ": cannot read the settings: "
                  << device->ConfigReadFailure() << "\n";
    }
  };
  attach();
  while (writable && !context.interrupted()) {
    NavStream stream(*device, context.sleeper);
    bool present = stream.Start(context.nowMs, kRateProbeMs);
    std::vector<NavEpoch> epochs;
    while (present && writable && !context.interrupted()) {
      epochs.clear();
      present = stream.Poll(epochs);
      for (const NavEpoch& epoch : epochs) {
        // The timeline takes a status byte, so the epoch's two flags are packed back into its
        // bits.
        const auto status = static_cast<uint8_t>((epoch.signal_ok ? kStatusSignalOkBit : 0) |
                                                 (epoch.antenna_ok ? kStatusAntennaOkBit : 0));
        hand(timeline.OnStatusByte(status, UnixNowMs()));
        hand(timeline.OnNavPvt(epoch.fix_type, epoch.fix_ok, UnixNowMs()));
      }
      // Runs even when the poll brought no epoch, so the timeline also learns that time has
      // passed.
      hand(timeline.Tick(UnixNowMs()));
    }
    // Only a device that went away is reported as detached; an interruption or a closed output
    // ends the watch without such an event.
    if (present || context.interrupted() || !writable) break;
    hand(timeline.OnDetached(UnixNowMs()));
    device = WaitForDevice(context, serial, "events");
    if (!device) break;
    attach();
  }
}

}  // namespace qtx::ctl
