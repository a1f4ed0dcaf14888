// Parsing the replay options and starting a replay.
#include "replay_options.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <cstdio>
#include <memory>

#include "sim_device.h"

namespace qtx::sim {

namespace {

// Splits the replay options from the other arguments and turns a file into a replaying device.
// TakeReplayOptions rewrites the argument list and hands back a request, LoadReceiverRecording
// reads and parses the file that request names, and PlayRecording gives the result to a device.
// The steps are separate so that the caller can report a usage error, an unreadable file and a
// file that is no recording differently.
const QString kReplay = QStringLiteral("--replay");
const QString kSpeed = QStringLiteral("--replay-speed");
const QString kLoop = QStringLiteral("--replay-loop");

// The value of an option given as "--name=value" or "--name value"; i moves past it.
std::optional<QString> OptionValue(const QStringList& arguments, qsizetype& i, const QString& name,
                                   std::string& usageError) {
  const QString& argument = arguments[i];
  // "--replay=" gives an empty string here, not a missing value; TakeReplayOptions turns that down
  // later for the file and for the speed.
  if (argument.startsWith(name + QLatin1Char('='))) return argument.mid(name.size() + 1);
  if (i + 1 >= arguments.size()) {
    usageError = name.toStdString() + " needs a value";
    return std::nullopt;
  }
  return arguments[++i];
}

// The '=' matters because the names share a beginning: "--replay-speed" is not taken for
// "--replay", while "--replay=x" is.
bool Is(const QString& argument, const QString& name) {
  return argument == name || argument.startsWith(name + QLatin1Char('='));
}

}  // namespace

const char* ReplayOptionsHelp() {
  return "  --replay FILE   The simulated device plays FILE's receiver bytes: a UBX/NMEA byte\n"
         "                  stream (comment lines starting with # first are skipped) paced by\n"
         "                  its epochs' iTOW, or a report log of qtx-gpsdoctl record --reports.\n"
         "  --replay-speed N\n"
         "                  Play N times as fast (N > 0, default 1).\n"
         "  --replay-loop   Start the recording again after its end.\n";
}

std::optional<ReplayRequest> TakeReplayOptions(QStringList& arguments, std::string& usageError) {
  usageError.clear();
  std::optional<QString> file;
  std::optional<QString> speed;
  bool loop = false;
  // The program's name is never an option.
  QStringList kept = arguments.mid(0, 1);
  qsizetype i = 1;
  for (; i < arguments.size(); ++i) {
    const QString& argument = arguments[i];
    if (argument == QStringLiteral("--")) break;
    if (Is(argument, kSpeed)) {
      speed = OptionValue(arguments, i, kSpeed, usageError);
    } else if (Is(argument, kReplay)) {
      file = OptionValue(arguments, i, kReplay, usageError);
    } else if (argument == kLoop) {
      loop = true;
    } else {
      kept.append(argument);
      continue;
    }
    // Leaves before arguments is assigned, so a missing value keeps the caller's list as it was;
    // the errors further down come after the options were taken out.
    if (!usageError.empty()) return std::nullopt;
  }
  // The first loop stops on the "--" without stepping past it, so the "--" and what follows are
  // kept.
  for (; i < arguments.size(); ++i) kept.append(arguments[i]);
  arguments = kept;
  if (!file) {
    if (speed || loop) usageError = "--replay-speed and --replay-loop need --replay FILE";
    return std::nullopt;
  }
  if (file->isEmpty()) {
    usageError = "--replay needs a file name";
    return std::nullopt;
  }
  ReplayRequest request{file->toStdString(), ReplayPace{1.0, loop}};
  if (speed) {
    bool ok = false;
    request.pace.speed = speed->toDouble(&ok);
    if (!ok || !std::isfinite(request.pace.speed) || request.pace.speed <= 0) {
      usageError = "--replay-speed needs a number above 0, not '" + speed->toStdString() + "'";
      return std::nullopt;
    }
  }
  return request;
}

RecordingLoad LoadReceiverRecording(const std::string& file, ReceiverRecording& recording,
                                    std::string& reason) {
  const auto close = [](std::FILE* f) { std::fclose(f); };
  const std::unique_ptr<std::FILE, decltype(close)> in(std::fopen(file.c_str(), "rb"), close);
  std::vector<uint8_t> content;
  if (in) {
    uint8_t block[65536];
    std::size_t n = 0;
    while ((n = std::fread(block, 1, sizeof block, in.get())) > 0) {
      content.insert(content.end(), block, block + n);
    }
  }
  // The null test comes first because ferror needs an open stream. A short read at the end of the
  // file sets no error, so an empty file goes on to the parser.
  if (!in || std::ferror(in.get()) != 0) {
    reason = "cannot read " + file + ": " + std::strerror(errno);
    return RecordingLoad::kUnreadable;
  }
  std::string why;
  std::optional<ReceiverRecording> parsed = ParseReceiverRecording(content, why);
  if (!parsed) {
    reason = file + " is no receiver recording: " + why;
    return RecordingLoad::kNotARecording;
  }
  recording = std::move(*parsed);
  return RecordingLoad::kLoaded;
}

void PlayRecording(SimDevice& device, ReceiverRecording recording, ReplayPace pace) {
  device.PlayFrom(std::make_unique<RecordedReceiver>(std::move(recording), pace,
                                                     device.ReceiverBytesPerReport()));
}

}  // namespace qtx::sim
