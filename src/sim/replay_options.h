// The replay options of the demo and of the command line's simulation: --replay FILE,
// --replay-speed N and --replay-loop, and playing the file on a simulated device.
#pragma once

#include <QStringList>
#include <optional>
#include <string>

#include "recorded_receiver.h"

namespace qtx::sim {

class SimDevice;

struct ReplayRequest {
  std::string file;
  ReplayPace pace;
};

// The help lines of the three options, each ending in a line feed.
const char* ReplayOptionsHelp();

// Takes the replay options out of arguments (index 0 is the program), before and after a
// command's name, up to a "--". Nothing when none was given; usageError says what is wrong when
// one was given wrongly.
std::optional<ReplayRequest> TakeReplayOptions(QStringList& arguments, std::string& usageError);

enum class RecordingLoad { kLoaded, kUnreadable, kNotARecording };

// Reads and parses the file; on failure the reason names the file.
RecordingLoad LoadReceiverRecording(const std::string& file, ReceiverRecording& recording,
                                    std::string& reason);

// The device's receiver plays the recording from now on.
void PlayRecording(SimDevice& device, ReceiverRecording recording, ReplayPace pace);

}  // namespace qtx::sim
