// The open device's signal and antenna over time: how long the signal has been lost, and the
// desktop notification when the signal or the antenna is lost and when it is back.
#include <QString>

#include "desktop_notifier.h"
#include "frmMain.h"
#include "device/input_report_fields.h"
#include "device/monotonic_clock.h"
#include "events/loss_duration_text.h"

namespace qtx {

namespace {

void Tell(DesktopNotifier* notifier, const QString& serial, const char* what,
          const std::optional<events::DebouncedCondition::Change>& change, const char* lost,
          const char* back) {
  if (notifier == nullptr || !change) return;
  const bool started = change->kind == events::DebouncedCondition::Change::Kind::Started;
  const std::string summary = serial.toStdString() + ": " + what + " " + (started ? lost : back);
  const std::string body =
      started ? std::string()
              : "Lasted" + events::LossDurationSuffix(change->endMs - change->startMs) + ".";
  notifier->Notify(summary, body);
}

}  // namespace

QString frmMain::TrackLinkConditions(uint8_t status) {
  const int64_t now = platform.steady != nullptr ? platform.steady->NowMs() : 0;
  const QString serial = OpenedSerial();
  if (serial != linkSerial) {
    EndLinkConditions();
    linkSerial = serial;
  }
  Tell(platform.notifier, serial, "GPS signal",
       signalLoss.Observe((status & kStatusSignalOkBit) == 0, now), "lost", "back");
  Tell(platform.notifier, serial, "GPS antenna",
       antennaShort.Observe((status & kStatusAntennaOkBit) == 0, now), "shorted", "restored");
  const std::optional<int64_t> since = signalLoss.ActiveSinceMs();
  if (!since) return {};
  return QString::fromStdString(events::LossDurationSuffix(now - *since));
}

void frmMain::EndLinkConditions() {
  const int64_t now = platform.steady != nullptr ? platform.steady->NowMs() : 0;
  signalLoss.Close(now);
  antennaShort.Close(now);
}

}  // namespace qtx
