// adjtimex first; chronyc only where the kernel says unsynchronised, bounded by a short wait.
#include "host_clock_sync.h"

#include <QProcess>
#include <sys/timex.h>

#include <sstream>

namespace qtx::ctl {
namespace {

constexpr int kChronycWaitMs = 3000;

std::string Trimmed(const std::string& text) {
  const std::size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string::npos) return {};
  const std::size_t last = text.find_last_not_of(" \t\r");
  return text.substr(first, last - first + 1);
}

// The value of "Name : value" in chronyc's listing, empty when the line is not there.
std::string TrackingField(const std::string& text, const std::string& name) {
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    const std::size_t colon = line.find(':');
    if (colon != std::string::npos && Trimmed(line.substr(0, colon)) == name) {
      return Trimmed(line.substr(colon + 1));
    }
  }
  return {};
}

std::optional<std::string> ChronycTracking() {
  QProcess chronyc;
  chronyc.start(QStringLiteral("chronyc"), {QStringLiteral("-n"), QStringLiteral("tracking")});
  if (!chronyc.waitForStarted(kChronycWaitMs)) return std::nullopt;
  if (!chronyc.waitForFinished(kChronycWaitMs)) {
    chronyc.kill();
    chronyc.waitForFinished(kChronycWaitMs);
    return std::nullopt;
  }
  if (chronyc.exitStatus() != QProcess::NormalExit || chronyc.exitCode() != 0) return std::nullopt;
  return chronyc.readAllStandardOutput().toStdString();
}

}  // namespace

bool ChronyTrackingSynchronised(const std::string& trackingText) {
  const std::string leap = TrackingField(trackingText, "Leap status");
  const std::string reference = TrackingField(trackingText, "Reference ID");
  if (leap.empty() || leap == "Not synchronised") return false;
  // 7F7F0101 is chronyd's own clock under `local`: synchronised to nothing outside.
  return !reference.empty() && reference.rfind("7F7F0101", 0) != 0 && reference.rfind("00000000", 0) != 0;
}

std::optional<std::string> HostClockUnsynchronisedReason() {
  timex status{};
  const int state = ::adjtimex(&status);
  if (state != -1 && state != TIME_ERROR && (status.status & STA_UNSYNC) == 0) return std::nullopt;
  // chronyd may run without telling the kernel (clock control off, or not yet): ask it.
  if (const std::optional<std::string> tracking = ChronycTracking()) {
    if (ChronyTrackingSynchronised(*tracking)) return std::nullopt;
    return "the kernel marks it unsynchronised (STA_UNSYNC) and chronyd reports no synchronised source";
  }
  return "the kernel marks it unsynchronised (STA_UNSYNC) and no chronyd answers chronyc";
}

}  // namespace qtx::ctl
