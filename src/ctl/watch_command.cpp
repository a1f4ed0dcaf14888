// qtx-gpsdoctl watch: one line per navigation epoch until interrupted or --count epochs; waits
// for the device when it is unplugged and goes on when it is back.
#include <QCommandLineParser>

#include "cli_parser.h"
#include "commands.h"
#include "device_choice.h"
#include "device_opening.h"
#include "epoch_output.h"
#include "exit_codes.h"
#include "family_listing.h"
#include "json_output.h"
#include "nav_stream.h"
#include "device/sleeper.h"

namespace qtx::ctl {

namespace {

constexpr int64_t kShareSimulationMs = 1000;

// Under --simulate, shares the simulated family with the other programs once a second, so that
// a device they unplug or plug in goes or comes here too.
class SimulationSharing {
 public:
  explicit SimulationSharing(CtlContext& context) : context_(context), lastMs_(context.nowMs()) {}
  void WhenDue() {
    if (!context_.shareSimulation || context_.nowMs() - lastMs_ < kShareSimulationMs) return;
    lastMs_ = context_.nowMs();
    context_.shareSimulation();
  }

 private:
  CtlContext& context_;
  int64_t lastMs_;
};

enum class Format { Text, Json, Csv };

// False when the output can take no more: a full disk or a reader that went away.
bool Print(CtlContext& context, Format format, const NavEpoch& epoch) {
  switch (format) {
    case Format::Text:
      context.out << EpochLineText(epoch) << "\n";
      break;
    case Format::Json:
      PrintJsonLine(context.out, EpochJson(epoch));
      break;
    case Format::Csv:
      context.out << WatchCsvRow(epoch) << "\n";
      break;
  }
  context.out.flush();  // a reader at the other end of a pipe sees each epoch at once
  return context.out.good();
}

}  // namespace

int RunWatch(CtlContext& context, const QStringList& arguments) {
  QCommandLineParser parser;
  parser.addOption(SerialOption());
  const QCommandLineOption json = JsonOption();
  const QCommandLineOption csv(QStringLiteral("csv"), QStringLiteral("Print CSV with a header."));
  const QCommandLineOption count(QStringLiteral("count"), QStringLiteral("Stop after <n> epochs."),
                                 QStringLiteral("n"));
  parser.addOption(json);
  parser.addOption(csv);
  parser.addOption(count);
  if (const auto done = ParseCommand(
          parser, QStringLiteral("watch [--serial S] [--json|--csv] [--count N]"),
          QStringLiteral("Prints one line per navigation epoch until interrupted: text, JSON "
                         "lines or CSV. When the device is unplugged it says so on stderr, waits "
                         "for it and goes on."),
          arguments, context)) {
    return *done;
  }
  if (!NoPositionalArguments(parser, context, "watch")) return kExitUsage;
  if (parser.isSet(json) && parser.isSet(csv)) {
    context.err << "qtx-gpsdoctl watch: --json and --csv exclude each other\n";
    return kExitUsage;
  }
  std::optional<long long> limit;
  if (parser.isSet(count)) {
    bool ok = false;
    limit = parser.value(count).toLongLong(&ok);
    if (!ok || *limit < 1) {
      context.err << "qtx-gpsdoctl watch: --count needs a whole number of at least 1\n";
      return kExitUsage;
    }
  }
  const Format format = parser.isSet(json)  ? Format::Json
                        : parser.isSet(csv) ? Format::Csv
                                            : Format::Text;

  auto opened = OpenChosenDevice(context, SerialArgument(parser), "watch");
  if (const int* code = std::get_if<int>(&opened)) return *code;
  std::unique_ptr<DeviceSession> device =
      std::move(std::get<std::unique_ptr<DeviceSession>>(opened));
  const std::string serial = device->Device().serial;

  if (format == Format::Csv) {
    context.out << WatchCsvHeader() << "\n";
    context.out.flush();
  }
  long long printed = 0;
  // Messages this program switched on stay its own across a replug: a receiver that kept them
  // flowing meanwhile must not pass them off as another program's.
  bool switchedOn = false;
  SimulationSharing sharing(context);
  bool writable = context.out.good();
  // The streams end as after an interruption, switching the receiver's messages off; the
  // command line then tells a write error from a reader that left.
  const auto goOn = [&] {
    return writable && !context.interrupted() && (!limit || printed < *limit);
  };
  while (goOn()) {
    auto stream = std::make_unique<NavStream>(*device, context.sleeper);
    bool present = stream->Start(context.nowMs, kRateProbeMs, switchedOn);
    switchedOn = switchedOn || stream->SwitchedOn();
    std::vector<NavEpoch> epochs;
    while (present && goOn()) {
      sharing.WhenDue();
      epochs.clear();
      present = stream->Poll(epochs);
      for (const NavEpoch& epoch : epochs) {
        if (!goOn()) break;
        writable = Print(context, format, epoch);
        if (writable) ++printed;
      }
    }
    // A signal also ends a read that was waiting for the device: that is no unplug.
    if (present || context.interrupted()) break;
    stream.reset();
    device.reset();
    context.err << "qtx-gpsdoctl watch: device " << PrintableText(serial)
                << " is gone; waiting for it to come back\n";
    device = WaitForDevice(context, serial, "watch", [&sharing] { sharing.WhenDue(); });
    if (!device) break;
    context.err << "qtx-gpsdoctl watch: device " << PrintableText(serial) << " is back\n";
  }
  return kExitOk;
}

}  // namespace qtx::ctl
