// qtx-gpsdoctl calibrate: how late each NAV-PVT reaches this computer after its epoch, measured
// against the host clock, and the time daemons' lines that correct it.
#include <QCommandLineParser>

#include "calibration_report.h"
#include "cli_parser.h"
#include "commands.h"
#include "device_choice.h"
#include "device_opening.h"
#include "exit_codes.h"
#include "json_output.h"
#include "nav_stream.h"
#include "time_sample.h"
#include "gnss/nav_messages.h"

namespace qtx::ctl {
namespace {

// Measures the delay between a navigation epoch and the arrival of its NAV-PVT, and prints it with
// the daemon lines that correct it. ParseCalibrateOptions yields either options or an exit code;
// RunCalibrate then checks the host clock, opens the device and polls a NavStream until the
// deadline. The delays are collected by the callback registered on the stream, not from the epochs
// that Poll returns. Only a run that keeps its device and gathers enough delays reaches the
// statistics and the output.
constexpr int kDefaultDurationS = 60;
// The --duration help text and kDescription spell out these limits and the default as plain text,
// so they must be changed together.
constexpr int kMinDurationS = 3;
constexpr int kMaxDurationS = 3600;
// Keeping this at 1 or more also guarantees that ComputeDelayStatistics has a value to return when
// RunCalibrate dereferences its result.
constexpr int kMinEpochs = 3;
constexpr int kDefaultShmUnit = 2;

const QString kDescription = QStringLiteral(
    "Measures for --duration seconds (default 60) how long after its epoch each NAV-PVT with a\n"
    "valid, fully resolved UTC reaches this computer, by the host clock, and prints the median,\n"
    "the 10th and 90th percentiles, and the chrony refclock lines (SOCK and SHM), the ntpd\n"
    "server and fudge lines and the serve command that correct that delay.\n"
    "The host clock must be synchronised to other sources (chrony or ntpd with network servers)\n"
    "while it runs: a clock that is off by itself would be measured as delay. calibrate refuses\n"
    "with exit status 5 when the kernel marks the clock unsynchronised and chronyd does not\n"
    "report a synchronised source. Under --simulate the simulated receiver's time is the host\n"
    "clock itself, so nothing is checked.");

// An unset chronySocket stays empty here because its default path contains the serial number,
// which is known for certain only once the device is open.
struct CalibrateOptions {
  std::optional<std::string> serial;
  int durationS = kDefaultDurationS;
  bool json = false;
  std::optional<std::string> chronySocket;
  int shmUnit = kDefaultShmUnit;
};

// Returns the options, or the exit code when the command is already finished, whether by printed
// help or by a usage error.
std::variant<CalibrateOptions, int> ParseCalibrateOptions(CtlContext& context, const QStringList& arguments) {
  QCommandLineParser parser;
  parser.addOption(SerialOption());
  const QCommandLineOption json = JsonOption();
  const QCommandLineOption duration(QStringLiteral("duration"),
                                    QStringLiteral("Seconds to measure (3 to 3600, default 60)."),
                                    QStringLiteral("seconds"));
  const QCommandLineOption chrony(QStringLiteral("chrony-sock"),
                                  QStringLiteral("The socket path for the SOCK line (default "
                                                 "/run/chrony.<serial>.sock)."),
                                  QStringLiteral("path"));
  const QCommandLineOption shm(QStringLiteral("ntp-shm"),
                               QStringLiteral("The unit for the SHM and ntpd lines (default 2)."),
                               QStringLiteral("unit"));
  parser.addOption(json);
  parser.addOption(duration);
  parser.addOption(chrony);
  parser.addOption(shm);
  // ParseCommand does the parsing, so the command's own options must be added before it and their
  // values read after it.
  if (const auto done = ParseCommand(parser, QStringLiteral("calibrate [--serial S] [--duration S] [--json]"),
                                     kDescription, arguments, context)) {
    return *done;
  }
  if (!NoPositionalArguments(parser, context, "calibrate")) return kExitUsage;
  CalibrateOptions options;
  options.serial = SerialArgument(parser);
  options.json = parser.isSet(json);
  if (parser.isSet(duration)) {
    bool ok = false;
    options.durationS = parser.value(duration).toInt(&ok);
    // toInt clears ok for text such as "2.5" or "60s" and for numbers too large for an int, so
    // those are refused along with values outside the range.
    if (!ok || options.durationS < kMinDurationS || options.durationS > kMaxDurationS) {
      context.err << "qtx-gpsdoctl calibrate: --duration needs whole seconds from " << kMinDurationS
                  << " to " << kMaxDurationS << "\n";
      return kExitUsage;
    }
  }
  if (parser.isSet(chrony)) options.chronySocket = Utf8(parser.value(chrony));
  if (parser.isSet(shm)) {
    const std::optional<int> unit = NtpShmUnitArgument(parser.value(shm), context, "calibrate");
    if (!unit) return kExitUsage;
    options.shmUnit = *unit;
  }
  return options;
}

}  // namespace

int RunCalibrate(CtlContext& context, const QStringList& arguments) {
  const std::variant<CalibrateOptions, int> parsed = ParseCalibrateOptions(context, arguments);
  if (const int* done = std::get_if<int>(&parsed)) return *done;
  const CalibrateOptions& options = std::get<CalibrateOptions>(parsed);

  if (!context.simulated) {
    if (const std::optional<std::string> reason = context.clockUnsynchronisedReason()) {
      context.err << "qtx-gpsdoctl calibrate: the host clock is not synchronised: " << *reason
                  << ". The delay would be measured against a clock that is off itself; "
                     "synchronise it to network servers (chrony, ntpd) and calibrate again.\n";
      return kExitUnsynchronised;
    }
  }

  auto opened = OpenChosenDevice(context, options.serial, "calibrate");
  if (const int* code = std::get_if<int>(&opened)) return *code;
  // The session stays owned by opened, which must therefore live as long as this reference is
  // used.
  DeviceSession& device = *std::get<std::unique_ptr<DeviceSession>>(opened);

  // Declared before stream so that it outlives it: the stream's callback holds a reference to this
  // vector.
  std::vector<double> delays;
  NavStream stream(device, context.sleeper);
  stream.ObserveNavPvt([&](std::span<const uint8_t> payload, bool followed) {
    // The clock is read before anything else, so that decoding time does not count as delay.
    const int64_t arrival = context.realtimeNs();
    if (!followed) return;
    const std::optional<NavPvt> pvt = DecodeNavPvt(payload);
    if (!pvt) return;
    if (const std::optional<int64_t> reference = serve::ReferenceUnixNs(*pvt)) {
      // The subtraction is done in integers because Unix times in nanoseconds are too large for a
      // double to hold exactly. A difference of 40112000 ns becomes 0.040112 s; a host clock that
      // is behind can make it negative.
      delays.push_back(static_cast<double>(arrival - *reference) / static_cast<double>(serve::kNsPerSecond));
    }
  });
  // Taken before Start, so the time spent there counts towards the requested duration.
  const int64_t started = context.nowMs();
  bool present = stream.Start(context.nowMs, kRateProbeMs);
  const int64_t deadline = started + static_cast<int64_t>(options.durationS) * 1000;
  std::vector<NavEpoch> epochs;
  // An interrupt ends the loop with present still true, so the delays gathered so far are reported
  // if there are at least kMinEpochs of them. A lost device discards them.
  while (present && context.nowMs() < deadline && !context.interrupted()) {
    epochs.clear();
    present = stream.Poll(epochs);
  }
  if (!present) {
    context.err << "qtx-gpsdoctl calibrate: the device is gone\n";
    return kExitDeviceError;
  }
  if (static_cast<int>(delays.size()) < kMinEpochs) {
    context.err << "qtx-gpsdoctl calibrate: " << delays.size()
                << " NAV-PVT with a valid, fully resolved time in " << options.durationS
                << " s, fewer than " << kMinEpochs << ": is the antenna connected and the fix in?\n";
    return kExitTimeout;
  }

  Calibration calibration;
  calibration.serial = device.Device().serial;
  calibration.epochs = static_cast<int>(delays.size());
  // This is the time that really passed, which is shorter than options.durationS after an
  // interrupt.
  calibration.durationSeconds = static_cast<double>(context.nowMs() - started) / 1000.0;
  calibration.delay = *ComputeDelayStatistics(delays);
  calibration.chronySocket = options.chronySocket.value_or("/run/chrony." + calibration.serial + ".sock");
  calibration.ntpShmUnit = options.shmUnit;
  if (options.json) {
    PrintJsonLine(context.out, CalibrationJson(calibration));
  } else {
    context.out << CalibrationText(calibration);
  }
  return kExitOk;
}

}  // namespace qtx::ctl
