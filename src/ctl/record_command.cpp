// qtx-gpsdoctl record FILE: the device's receiver bytes as they arrive, written to a file that
// UBX tools read; with --reports, a log of whole input reports with their arrival times, which
// --replay plays back exactly.
#include <QCommandLineParser>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>

#include "cli_parser.h"
#include "commands.h"
#include "device_choice.h"
#include "device_opening.h"
#include "exit_codes.h"
#include "nav_stream.h"
#include "receiver_recording.h"
#include "device/input_report_fields.h"

namespace qtx::ctl {

namespace {

// Writes what each read brings, in one of the two forms.
class RecordingWriter {
 public:
  RecordingWriter(std::ofstream& out, bool reports) : out_(out), reports_(reports) {}

  void Begin(int64_t startMs) {
    // Logged times are counted from here, so a report read 250 ms after the start is logged with
    // 250.
    startMs_ = startMs;
    if (reports_) out_ << sim::kReportLogFirstLine << '\n';
  }

  void Take(std::span<const uint8_t> read, std::size_t reportLength, int64_t nowMs) {
    // A length of zero would keep the loop below from ever advancing.
    if (reportLength == 0) return;
    // Only whole reports are taken. With a length of 64, a read of 130 bytes gives reports at 0
    // and 64, and the last 2 bytes are dropped.
    for (std::size_t at = 0; at + reportLength <= read.size(); at += reportLength) {
      const std::span<const uint8_t> report = read.subspan(at, reportLength);
      if (reports_) {
        out_ << sim::ReportLogLine(nowMs - startMs_, report) << '\n';
        continue;
      }
      // The length test also protects the lines below: for a report too short to hold receiver
      // bytes, the subtraction that computes the room would wrap round to a huge number.
      if (reportLength <= kReportFirstReceiverByte || report[kReportDataPresentByte] == 0) continue;
      // The device says how many receiver bytes the report carries; the rest is idle filler.
      const auto bytes = report.subspan(kReportFirstReceiverByte)
                             .first(std::min<std::size_t>(report[kReportDataPresentByte],
                                                          reportLength - kReportFirstReceiverByte));
      // The count came from the device and is capped at the room in the report, so a count of 200
      // with room for 60 writes 60 bytes.
      out_.write(reinterpret_cast<const char*>(bytes.data()),
                 static_cast<std::streamsize>(bytes.size()));
      receiverBytes_ += bytes.size();
    }
    out_.flush();  // what came is on disk even if the program is killed
  }

  // A stream's error state stays set, so a write that failed in the middle of a read is still seen
  // when the main loop asks afterwards.
  bool Failed() const { return !out_; }
  std::size_t ReceiverBytes() const { return receiverBytes_; }

 private:
  // Held by reference: the stream must outlive the writer.
  std::ofstream& out_;
  bool reports_;
  int64_t startMs_ = 0;
  std::size_t receiverBytes_ = 0;
};

}  // namespace

int RunRecord(CtlContext& context, const QStringList& arguments) {
  QCommandLineParser parser;
  parser.addOption(SerialOption());
  const QCommandLineOption duration(QStringLiteral("duration"),
                                    QStringLiteral("Stop after <seconds>."),
                                    QStringLiteral("seconds"));
  const QCommandLineOption reports(
      QStringLiteral("reports"),
      QStringLiteral("Write whole input reports with their arrival times instead of the bare "
                     "receiver bytes."));
  parser.addOption(duration);
  parser.addOption(reports);
  parser.addPositionalArgument(QStringLiteral("FILE"), QStringLiteral("The file to write."));
  if (const auto done = ParseCommand(
          parser, QStringLiteral("record FILE [--serial S] [--duration S] [--reports]"),
          QStringLiteral("Writes the receiver's bytes to FILE as they arrive, until interrupted "
                         "or --duration seconds have passed: a plain UBX/NMEA byte stream that "
                         "UBX tools and --replay read, or with --reports a log of whole input "
                         "reports and their arrival times that --replay plays back exactly. "
                         "Switches the receiver's navigation messages on while it records, "
                         "unless another program has them on."),
          arguments, context)) {
    return *done;
  }
  const QStringList positional = parser.positionalArguments();
  if (positional.size() != 1) {
    context.err << "qtx-gpsdoctl record: give one FILE to write\n";
    return kExitUsage;
  }
  std::optional<int64_t> limitMs;
  if (parser.isSet(duration)) {
    bool ok = false;
    const double seconds = parser.value(duration).toDouble(&ok);
    if (!ok || !std::isfinite(seconds) || seconds <= 0 || seconds > 1e9) {
      context.err << "qtx-gpsdoctl record: --duration needs a number of seconds above 0\n";
      return kExitUsage;
    }
    // Rounded up, so a tiny duration such as 0.0004 s becomes 1 ms and not a limit of 0.
    limitMs = static_cast<int64_t>(std::ceil(seconds * 1000));
  }
  const std::string file = Utf8(positional.front());

  // The device is opened before the file, because opening the file truncates it: a missing device
  // then leaves an earlier recording as it was.
  auto opened = OpenChosenDevice(context, SerialArgument(parser), "record");
  if (const int* code = std::get_if<int>(&opened)) return *code;
  DeviceSession& device = *std::get<std::unique_ptr<DeviceSession>>(opened);

  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  if (!out) {
    context.err << "qtx-gpsdoctl record: cannot write " << PrintableText(file) << ": "
                << std::strerror(errno) << "\n";
    return kExitDeviceError;
  }
  RecordingWriter writer(out, parser.isSet(reports));
  const int64_t startMs = context.nowMs();
  writer.Begin(startMs);
  NavStream stream(device, context.sleeper);
  // Set before Start, so that whatever Start reads reaches the file too. The lambda holds the
  // writer by reference, which works because the writer is declared before the stream and so
  // outlives it.
  stream.SetReadObserver([&writer](std::span<const uint8_t> read, std::size_t reportLength,
                                   int64_t nowMs) { writer.Take(read, reportLength, nowMs); });
  const auto timeLeft = [&] { return !limitMs || context.nowMs() - startMs < *limitMs; };
  // A duration shorter than the rate probe shortens the probe as well: --duration 0.5 passes the
  // smaller of 500 and kRateProbeMs.
  bool present = stream.Start(context.nowMs, limitMs ? std::min(*limitMs, kRateProbeMs)
                                                     : kRateProbeMs);
  std::vector<NavEpoch> epochs;
  // The conditions are looked at between polls, so a recording can run past its duration by the
  // length of one poll.
  while (present && !writer.Failed() && !context.interrupted() && timeLeft()) {
    // The decoded epochs are not used, since the observer does the writing. Clearing them keeps a
    // long recording from piling them up in memory.
    epochs.clear();
    present = stream.Poll(epochs);
  }
  // Asked before the check for a lost device, so that a full disk is reported as such even if the
  // device went away in the same poll.
  if (writer.Failed()) {
    context.err << "qtx-gpsdoctl record: cannot write " << PrintableText(file) << ": "
                << std::strerror(errno) << "\n";
    return kExitDeviceError;
  }
  // A signal also ends a read that was waiting for the device: that is no unplug.
  if (!present && !context.interrupted()) {
    context.err << "qtx-gpsdoctl record: the device is gone; " << PrintableText(file)
                << " holds what came before\n";
    return kExitDeviceError;
  }
  // Reaching the duration and being interrupted both count as a normal end.
  return kExitOk;
}

}  // namespace qtx::ctl
