// The two files the command line reads back: a settings profile (byte 0 even) and the
// simulation's state (byte 0 odd), the rest of the input being the file.
#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>

#include "fuzz_check.h"
#include "settings_profile.h"
#include "simulation_state.h"

namespace {

// The keys set takes, and the order a profile gives them in.
const std::string kOrder[] = {"pps",    "nmea",           "out1",           "out2",
                              "outputs", "fll",           "out1-low-power", "out2-low-power",
                              "pps",    "nmea",           "gnss",           "dynmodel"};

void CheckProfile(const QByteArray& text) {
  const auto parsed = qtx::ctl::ParseSettingsProfile(text);
  const auto* profile = std::get_if<qtx::ctl::SettingsProfile>(&parsed);
  if (profile == nullptr) return;
  // Every assignment is KEY=VALUE of a settable key, in the order the device needs; 1PPS and
  // NMEA come twice at most (off first, on later) and only the second time on.
  std::size_t next = 0;
  std::set<std::string> seen;
  for (const QString& assignment : profile->assignments) {
    const qsizetype equals = assignment.indexOf(QLatin1Char('='));
    FUZZ_CHECK(equals > 0);
    const std::string key = assignment.left(equals).toStdString();
    while (next < std::size(kOrder) && kOrder[next] != key) ++next;
    FUZZ_CHECK(next < std::size(kOrder));
    const bool again = !seen.insert(key).second;
    FUZZ_CHECK(!again || key == "pps" || key == "nmea");
    // The modes' first places in the order take them off, their later ones on.
    if (next < 2) FUZZ_CHECK(assignment.endsWith(QStringLiteral("=off")));
    if (next == 8 || next == 9) FUZZ_CHECK(assignment.endsWith(QStringLiteral("=on")));
    ++next;
  }
}

void CheckState(const QByteArray& text) {
  const auto state = qtx::sim::ParseSimulationState(text.toStdString());
  if (!state) return;
  // What is written of a state reads back as the same state.
  const auto again = qtx::sim::ParseSimulationState(qtx::sim::SimulationStateText(*state));
  FUZZ_CHECK(again.has_value());
  FUZZ_CHECK(*again == *state);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const QByteArray text(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));
  if ((data[0] & 1) == 0) {
    CheckProfile(text);
  } else {
    CheckState(text);
  }
  return 0;
}
