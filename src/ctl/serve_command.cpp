// qtx-gpsdoctl serve: the service on the event loop, with its signals, metrics endpoint and
// service-manager notifications.
#include <QCommandLineParser>
#include <QEventLoop>
#include <QFile>
#include <QTimer>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <memory>
#include <variant>

#include "cli_parser.h"
#include "commands.h"
#include "device_choice.h"
#include "exit_codes.h"
#include "link_keeper.h"
#include "listen_address.h"
#include "log_priority.h"
#include "metrics_server.h"
#include "priority_lines.h"
#include "serve_event_recording.h"
#include "serve_link_path.h"
#include "serve_read_loop.h"
#include "serve_service.h"
#include "service_manager.h"
#include "settings_profile.h"
#include "signal_relay.h"
#include "events/state_folder.h"

namespace qtx::ctl {
namespace {

constexpr double kMaxTimeOffsetSeconds = 1.0;  // a USB delivery delay is tens of milliseconds
constexpr int kShareSimulationMs = 1000;

double UnixNowSeconds() {
  // The system clock can jump when it is set, so this suits time stamps and not the measuring of
  // intervals. A double still resolves present-day values to well under a microsecond.
  return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// A variable set to an empty string counts as unset, so callers fall back to their defaults. The
// value is copied, since getenv's pointer may not survive a later change to the environment.
std::optional<std::string> Environment(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || *value == '\0') return std::nullopt;
  return std::string(value);
}

const QString kDescription = QStringLiteral(
    "Serves the receiver of every device of the family (or of --serial's) to gpsd and chrony:\n"
    "each device's receiver stream goes unchanged to a raw pseudo-terminal reached through a\n"
    "symlink that stays while the device is unplugged. Run gpsd read-only on it: gpsd -b LINK.\n"
    "The navigation messages (and NAV-TIMEGPS and NAV-EOE for gpsd) are switched on as the\n"
    "window does, again half an epoch after a missed NAV-PVT, and off at SIGTERM. While a\n"
    "device is served its lock is held in $XDG_RUNTIME_DIR/qtx-gpsdo/locks (else\n"
    "/run/qtx-gpsdo/locks), and the window leaves its messages on when it closes. Devices\n"
    "plugged in later are picked up.\n\n"
    "Links: with --serial, --pty PATH is the link; without, PATH is a folder holding one link\n"
    "per serial number. Default: $RUNTIME_DIRECTORY/<serial> under systemd, else\n"
    "$XDG_RUNTIME_DIR/qtx-gpsdo/<serial>. The folder must be this user's and writable by\n"
    "nobody else; a missing folder is created, its missing parents only inside the runtime\n"
    "directory. Serial numbers are escaped as \\xNN. One service per device: a second refuses.\n\n"
    "Time: --chrony-sock and --ntp-shm feed chronyd or ntpd directly, one sample per solution\n"
    "with a valid, fully resolved UTC, stamped with the host clock when it arrived;\n"
    "--time-offset adds the delivery delay 'qtx-gpsdoctl calibrate' measured.\n\n"
    "Events (signal lost, antenna shorted, ...) go to the journal and to events.jsonl in\n"
    "$STATE_DIRECTORY under systemd, else $XDG_STATE_HOME/qtx-gpsdo (qtx-gpsdoctl events).\n\n"
    "Test aid with --simulate: SIGUSR1 unplugs every simulated device, SIGUSR2 plugs them in again.");

// One constant for both ends: the parser recognizes the option by it, and RunServe passes it to
// the helper process it starts, so the two cannot drift apart.
constexpr char kLinkKeeperOption[] = "link-keeper";

// What the command line asked for, checked but not yet acted on. RunServe builds the service from
// settings, hands events to the event sink and opens an endpoint only when metrics has a value.
struct ServeOptions {
  ServeSettings settings;
  std::optional<serve::ListenAddress> metrics;
  events::TimelineOptions events;
  bool linkKeeper = false;  // this process is the keeper of another one's links
};

// The options, or the exit code when the command is already done (help, a usage error).
std::variant<ServeOptions, int> ParseServeOptions(CtlContext& context, const QStringList& arguments) {
  // Whatever the options make the service say, itself or through the parsing every command
  // shares, is an error that stops it.
  const serve::PriorityLines errors(context.err, serve::LogPriority::kError);
  QCommandLineParser parser;
  const QCommandLineOption serialOption = SerialOption();
  const QCommandLineOption ptyOption(QStringLiteral("pty"),
                                     QStringLiteral("The link (with --serial) or the links' folder."),
                                     QStringLiteral("path"));
  const QCommandLineOption metricsOption(
      QStringLiteral("metrics"),
      QStringLiteral("Serve Prometheus metrics at http://<address>/metrics; ADDR:PORT, [ADDR]:PORT "
                     "or PORT (127.0.0.1 unless an address is given; [::] is IPv6 and IPv4, "
                     "0.0.0.0 IPv4 only; port 0 picks a free one)."),
      QStringLiteral("address"));
  const QCommandLineOption enforceOption(
      QStringLiteral("enforce"),
      QStringLiteral("Keep every served device at the settings of a profile (show --json): "
                     "given again after each plug-in and whenever the device reports others."),
      QStringLiteral("file"));
  const QCommandLineOption chronyOption(
      QStringLiteral("chrony-sock"),
      QStringLiteral("Send one time sample per solution to chronyd's socket of a "
                     "'refclock SOCK PATH' line (needs --serial)."),
      QStringLiteral("path"));
  const QCommandLineOption shmOption(
      QStringLiteral("ntp-shm"),
      QStringLiteral("Write the time to NTP shared-memory unit N for ntpd or chronyd's "
                     "'refclock SHM N' (needs --serial)."),
      QStringLiteral("unit"));
  const QCommandLineOption offsetOption(
      QStringLiteral("time-offset"),
      QStringLiteral("Seconds added to every time sample's offset: the delivery delay "
                     "calibrate measured (-1 to 1)."),
      QStringLiteral("seconds"));
  QCommandLineOption keeperOption(QString::fromLatin1(kLinkKeeperOption),
                                  QStringLiteral("The service's own helper that removes its links."));
  // Left out of --help because the service passes this option to its own helper; it is not meant
  // to be typed.
  keeperOption.setFlags(QCommandLineOption::HiddenFromHelp);
  parser.addOption(serialOption);
  parser.addOption(ptyOption);
  const QCommandLineOption holdOption(
      QStringLiteral("event-hold"),
      QStringLiteral("Seconds a state must last before it counts as an event (default 3)."),
      QStringLiteral("seconds"));
  parser.addOption(metricsOption);
  parser.addOption(chronyOption);
  parser.addOption(shmOption);
  parser.addOption(offsetOption);
  parser.addOption(enforceOption);
  parser.addOption(holdOption);
  parser.addOption(keeperOption);
  if (const std::optional<int> done =
          ParseCommand(parser, QStringLiteral("serve [options]"), kDescription, arguments, context)) {
    return *done;
  }
  // Serve takes options only. A path given without --pty would otherwise be dropped unnoticed and
  // the links made in the default place.
  if (!parser.positionalArguments().isEmpty()) {
    context.err << "qtx-gpsdoctl serve: unexpected argument "
                << PrintableText(Utf8(parser.positionalArguments().first())) << "\n";
    return kExitUsage;
  }
  ServeOptions options;
  options.linkKeeper = parser.isSet(keeperOption);
  if (parser.isSet(serialOption)) options.settings.serial = Utf8(parser.value(serialOption));
  if (parser.isSet(ptyOption)) {
    options.settings.ptyPath = Utf8(parser.value(ptyOption));
    // An empty path easily comes from an unset shell variable, as in --pty "$LINK"; it is refused
    // here and not taken as a wish for the default.
    if (options.settings.ptyPath->empty()) {
      context.err << "qtx-gpsdoctl serve: --pty: the path is empty\n";
      return kExitUsage;
    }
  }
  options.settings.defaultLinkFolder = DefaultLinkFolder(Environment);
  if (parser.isSet(enforceOption)) {
    // The profile is read once, at start-up. Later edits to the file have no effect until the
    // service is started again.
    QFile file(parser.value(enforceOption));
    const std::string name = PrintableText(Utf8(parser.value(enforceOption)));
    if (!file.open(QIODevice::ReadOnly)) {
      context.err << "qtx-gpsdoctl serve: --enforce: cannot read " << name << ": "
                  << Utf8(file.errorString()) << "\n";
      return kExitUsage;
    }
    auto profile = ParseSettingsProfile(file.readAll());
    if (const auto* error = std::get_if<std::string>(&profile)) {
      context.err << "qtx-gpsdoctl serve: --enforce: " << name << ": " << PrintableText(*error)
                  << "\n";
      return kExitUsage;
    }
    options.settings.enforce = std::get<SettingsProfile>(std::move(profile));
  }
  options.settings.runtimeRoot = RuntimeRoot(Environment);
  if (parser.isSet(holdOption)) {
    bool ok = false;
    const double seconds = parser.value(holdOption).toDouble(&ok);
    // Written as a negated range so that NaN is refused too: each comparison with it is false,
    // which makes the whole condition true.
    if (!ok || !(seconds >= 0 && seconds <= 3600)) {
      context.err << "qtx-gpsdoctl serve: --event-hold: not a number of seconds from 0 to 3600: "
                  << PrintableText(Utf8(parser.value(holdOption))) << "\n";
      return kExitUsage;
    }
    // Fractions of a second count, so 2.5 becomes 2500; anything finer than a millisecond is cut
    // off.
    options.events.holdMs = static_cast<int64_t>(seconds * 1000.0);
  }
  if ((parser.isSet(chronyOption) || parser.isSet(shmOption)) && !options.settings.serial) {
    context.err << "qtx-gpsdoctl serve: --chrony-sock and --ntp-shm serve one device's time: "
                   "give its --serial\n";
    return kExitUsage;
  }
  if (parser.isSet(chronyOption)) options.settings.time.chronySocket = Utf8(parser.value(chronyOption));
  if (parser.isSet(shmOption)) {
    options.settings.time.ntpShmUnit = NtpShmUnitArgument(parser.value(shmOption), context, "serve");
    // An empty result means the unit was refused. Stopping here keeps the service from running
    // without the time output it was asked for.
    if (!options.settings.time.ntpShmUnit) return kExitUsage;
  }
  if (parser.isSet(offsetOption)) {
    bool ok = false;
    const double seconds = parser.value(offsetOption).toDouble(&ok);
    // NaN would pass the range test alone, because comparing it with the limit is false, so
    // isfinite is needed as well. The sign is free: an offset may move the samples either way.
    if (!ok || !std::isfinite(seconds) || std::abs(seconds) > kMaxTimeOffsetSeconds) {
      context.err << "qtx-gpsdoctl serve: --time-offset needs seconds from -1 to 1, such as 0.0412\n";
      return kExitUsage;
    }
    options.settings.time.correctionSeconds = seconds;
  }
  if (parser.isSet(metricsOption)) {
    std::string error;
    options.metrics = serve::ParseListenAddress(Utf8(parser.value(metricsOption)), error);
    if (!options.metrics) {
      context.err << "qtx-gpsdoctl serve: --metrics: " << error << "\n";
      return kExitUsage;
    }
  }
  return options;
}

// Starts the endpoint and says where it listens; nullptr, having said why, when it cannot.
std::unique_ptr<serve::MetricsServer> ListenForMetrics(CtlContext& context, ServeService& service,
                                                       const serve::ListenAddress& address) {
  // The page is rendered anew each time the callback runs. It holds the service by reference, so
  // the service must outlive the endpoint.
  auto metrics = std::make_unique<serve::MetricsServer>(
      [&service] { return serve::RenderMetrics(service.Metrics()); });
  const uint16_t port = metrics->Listen(address);
  // Only an IPv6 address contains a colon. It is put in brackets so that the port can be told
  // apart, as in [::1]:9100.
  const bool v6 = address.host.find(':') != std::string::npos;
  const std::string host = v6 ? "[" + address.host + "]" : address.host;
  // Listen gives the port it is bound to, so 0 means failure even when port 0 was asked for. The
  // message therefore names the requested port.
  if (port == 0) {
    context.err << serve::LogPrefix(serve::LogPriority::kError) << "qtx-gpsdoctl serve: cannot listen on "
                << host << ":" << address.port << "\n";
    return nullptr;
  }
  // Prints the bound port and not the requested one; with port 0 this line is how the user learns
  // which one was picked.
  context.err << serve::LogPrefix(serve::LogPriority::kInfo) << "qtx-gpsdoctl serve: metrics at http://"
              << host << ":" << port << "/metrics"
              << (address.host == "::" ? " (IPv6 and IPv4)" : "") << "\n";
  // Flushed at once, so that a program reading the output through a pipe gets the address without
  // waiting for more text.
  context.err.flush();
  return metrics;
}

}  // namespace

int RunServe(CtlContext& context, const QStringList& arguments) {
  // Lives until the command returns, so the option parsing on the next line already runs under it.
  const serve::QtMessagePriorities qtMessages;
  const std::variant<ServeOptions, int> parsed = ParseServeOptions(context, arguments);
  if (const int* done = std::get_if<int>(&parsed)) return *done;
  ServeOptions options = std::get<ServeOptions>(parsed);
  // The helper process leaves here, before the signal relay, the event recording and the service
  // exist, so it never serves a device itself.
  if (options.linkKeeper) return serve::RunLinkKeeper(STDIN_FILENO);

  // Signals first, so a SIGTERM during start-up still ends in an orderly stop.
  serve::SignalRelay relay({SIGTERM, SIGINT, SIGHUP, SIGUSR1, SIGUSR2});
  // Started before any link is made, and destroyed after the service removed them.
  std::unique_ptr<serve::LinkKeeper> keeper;
  if (!context.ownProgram.empty()) {
    std::string error;
    keeper = serve::LinkKeeper::Start(context.ownProgram, std::string("--") + kLinkKeeperOption, error);
    // Not fatal: the service runs without a keeper, and only the removal of the links after a kill
    // is lost.
    if (!keeper) {
      context.err << serve::LogPrefix(serve::LogPriority::kWarning) << "qtx-gpsdoctl serve: " << error
                  << "; links stay behind if the service is killed\n";
    }
  }
  if (keeper) {
    // Set before the service is built from these settings. The lambda refers to the local keeper,
    // which is declared earlier than the service and so is destroyed after it.
    options.settings.linkMade = [&keeper](const std::string& link, const std::string& terminal) {
      keeper->Keep(link, terminal);
    };
  }
  // Declared before the endpoint, whose page reads it, so that it outlives the endpoint.
  // Before the service, whose devices hand it their events till the end.
  ServeEventRecording recording(context.err);
  // A simulated family's events stay out of the user's own log unless a folder is named.
  if (!context.simulated || Environment("STATE_DIRECTORY")) {
    recording.Open(events::ServiceStateFolder(Environment));
  }
  ServeService service(context, options.settings, UnixNowSeconds);
  // The sink is given before Start, so that events from the very first device are recorded too.
  service.SetEventSink(recording.Sink(), options.events);
  if (!service.Start()) return kExitDeviceError;
  std::unique_ptr<serve::MetricsServer> metrics;
  if (options.metrics) {
    metrics = ListenForMetrics(context, service, *options.metrics);
    // An endpoint that was asked for but cannot listen ends the command; the service does not
    // carry on without its metrics.
    if (!metrics) return kExitDeviceError;
  }

  serve::SystemdServiceManager manager;
  std::string lastStatus = service.StatusText();
  // Sent only after the service has started and any endpoint is listening, so a service manager
  // waiting for readiness does not go on too early.
  manager.Ready(lastStatus);

  QEventLoop loop;
  ServeReadLoop reads(service, [&] {
    // The status text is compared with the last one sent, so the service manager hears of changes
    // and not of every call.
    if (const std::string status = service.StatusText(); status != lastStatus) {
      lastStatus = status;
      manager.Status(status);
    }
  });
  QObject::connect(&relay, &serve::SignalRelay::Received, [&](int signalNumber) {
    // These two signals never stop the service. Without a simulated family there is nothing to
    // plug, and they are swallowed.
    if (signalNumber == SIGUSR1 || signalNumber == SIGUSR2) {
      if (context.plugSimulatedDevices) context.plugSimulatedDevices(signalNumber == SIGUSR2);
      return;
    }
    // SIGTERM, SIGINT and SIGHUP all end here; SIGHUP does not reload anything. The order matters:
    // the manager is told first, since stopping may take time, and the reads end before the
    // service they work on is stopped. Quitting the loop comes last and lets RunServe return.
    manager.Stopping();
    reads.Stop();
    service.Stop();
    loop.quit();
  });
  // Under --simulate, the family is shared with the other programs every second.
  QTimer share;
  share.setInterval(kShareSimulationMs);
  QObject::connect(&share, &QTimer::timeout, [&context] { context.shareSimulation(); });
  // Started only when the function is set, because the timer's lambda calls it without a check and
  // an empty one cannot be called.
  if (context.shareSimulation) share.start();
  reads.Start();
  // Runs until the signal handler above quits it. By then the service has been stopped, and the
  // locals are destroyed in reverse order: the endpoint before the service, and the service before
  // the recording and the keeper.
  loop.exec();
  return kExitOk;
}

}  // namespace qtx::ctl
