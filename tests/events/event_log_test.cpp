// The event log's lines, its rotation, its follower and the service's state folder.
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>

#include "events/event_json.h"
#include "events/event_log.h"
#include "events/event_log_tail.h"
#include "events/state_folder.h"

namespace qtx::events {
namespace {

constexpr int64_t k0010Utc = 1'798'762'200'000;  // 2027-01-01T00:10:00.000Z

// A loss of 30.5 s with holdover and no detail. The log tests append this same event again and
// again, so all their lines have equal length and file sizes can be counted in lines.
EventUpdate LossEnded() {
  EventUpdate u;
  u.phase = EventUpdate::Phase::Ended;
  u.event = ClockEvent{"QTX8A10473", EventKind::SignalLost, k0010Utc, k0010Utc + 30'500, true, {}};
  return u;
}

// A file that cannot be opened reads as an empty string, so a size check on it fails instead of
// crashing.
std::string ReadAll(const std::string& path) {
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

TEST(EventJson, LinesAsTheLogHoldsThem) {
  // The keys come in alphabetical order, 30'500 ms become 30.5 s, and the empty detail is left
  // out.
  EXPECT_EQ(EventJsonLine(LossEnded()),
            R"({"duration_s":30.5,"end":"2027-01-01T00:10:30.500Z","event":"signal-lost",)"
            R"("holdover":true,"phase":"ended","serial":"QTX8A10473",)"
            R"("start":"2027-01-01T00:10:00.000Z"})");
  EventUpdate firmware;
  firmware.phase = EventUpdate::Phase::Instant;
  firmware.event = ClockEvent{"QTX10B20981", EventKind::FirmwareSeen, k0010Utc, k0010Utc, false, "1.08"};
  // An instant has neither end nor duration, and a holdover of false is not written.
  EXPECT_EQ(EventJsonLine(firmware),
            R"({"detail":"1.08","event":"firmware-seen","phase":"instant","serial":"QTX10B20981",)"
            R"("start":"2027-01-01T00:10:00.000Z"})");
}

TEST(EventJson, ReadsWrittenLinesAndRefusesOthers) {
  const auto back = ParseEventJsonLine(
      R"({"serial":"QTX8A10473","event":"antenna-shorted","phase":"started","start":"2027-01-01T00:10:00.000Z"})");
  ASSERT_TRUE(back);
  EXPECT_EQ(back->event.kind, EventKind::AntennaShorted);
  EXPECT_EQ(back->event.startMs, k0010Utc);
  EXPECT_FALSE(back->event.endMs);
  // In order: nothing at all, an unclosed object, no start, an unknown kind, an end that is no
  // time, and a line torn off in the middle of its start.
  for (const char* bad :
       {"", "{", R"({"serial":"Q","event":"signal-lost","phase":"started"})",
        R"({"serial":"Q","event":"sunrise","phase":"started","start":"2027-01-01T00:10:00.000Z"})",
        R"({"serial":"Q","event":"signal-lost","phase":"ended","start":"2027-01-01T00:10:00.000Z","end":"soon"})",
        R"({"serial":"QTX8A10473","event":"signal-lost","phase":"ended","start":"2027-01-01T00:1)"})
    EXPECT_FALSE(ParseEventJsonLine(bad)) << bad;
}

TEST(EventLog, RotatesAtItsBoundAndKeepsTheNewestFiles) {
  QTemporaryDir dir;
  // The subfolder does not exist yet, so Open has to create it.
  const std::string folder = dir.filePath(QStringLiteral("state")).toStdString();
  // The extra byte is the newline after each line.
  const std::size_t line = EventJsonLine(LossEnded()).size() + 1;
  // The bound is exactly three lines: the third still fits and the fourth starts a new file. Two
  // older files are kept beside the current one.
  EventLogWriter writer(folder, static_cast<int64_t>(3 * line), 2);
  ASSERT_TRUE(writer.Open()) << writer.Error();
  for (int i = 0; i < 10; ++i) ASSERT_TRUE(writer.Append(LossEnded())) << writer.Error();
  // Three lines a file: 10 = 3 + 3 + 3 + 1, the oldest three dropped.
  EXPECT_EQ(ReadAll(folder + "/events.jsonl").size(), line);
  EXPECT_EQ(ReadAll(folder + "/events.jsonl.1").size(), 3 * line);
  EXPECT_EQ(ReadAll(folder + "/events.jsonl.2").size(), 3 * line);
  EXPECT_FALSE(std::ifstream(folder + "/events.jsonl.3").good());
  // Starts at -1 so that the 0 checked below must have been written by ReadEventLog.
  int skipped = -1;
  // One line in the current file and three in each of the two older ones.
  EXPECT_EQ(ReadEventLog(folder, 2, skipped).size(), 7u);
  EXPECT_EQ(skipped, 0);
}

TEST(EventLog, ATornOrForeignLineIsSkippedAndCounted) {
  QTemporaryDir dir;
  const std::string folder = dir.path().toStdString();
  {
    // The inner block closes the stream, so everything is on disk before the log is read.
    std::ofstream file(folder + "/events.jsonl");
    file << EventJsonLine(LossEnded()) << "\nnot json\n" << EventJsonLine(LossEnded()).substr(0, 20);
  }
  int skipped = 0;
  EXPECT_EQ(ReadEventLog(folder, 3, skipped).size(), 1u);
  // The foreign line and the torn one, which is counted although no newline follows it.
  EXPECT_EQ(skipped, 2);
}

TEST(EventLogTail, FollowsAppendsAndARotation) {
  QTemporaryDir dir;
  const std::string folder = dir.path().toStdString();
  const std::size_t line = EventJsonLine(LossEnded()).size() + 1;
  EventLogWriter writer(folder, static_cast<int64_t>(2 * line), 3);
  ASSERT_TRUE(writer.Open());
  ASSERT_TRUE(writer.Append(LossEnded()));
  // The tail is created after the first append, so that line counts as already seen.
  EventLogTail tail({folder});
  EXPECT_TRUE(tail.ReadNew().empty()) << "starts at the end";
  ASSERT_TRUE(writer.Append(LossEnded()));
  EXPECT_EQ(tail.ReadNew().size(), 1u);
  ASSERT_TRUE(writer.Append(LossEnded()));  // into a new file
  // The bound is two lines, so the third append rotated the file. The tail must find the new one
  // without losing its line or repeating older ones.
  EXPECT_EQ(tail.ReadNew().size(), 1u);
  EXPECT_TRUE(tail.ReadNew().empty());
}

TEST(ServiceStateFolder, Table) {
  using Env = std::map<std::string, std::string>;
  // The rows go down in precedence: the first entry of the STATE_DIRECTORY list is taken as it is,
  // XDG_STATE_HOME gets the program's folder appended, a relative XDG_STATE_HOME is passed over in
  // favour of HOME, and with nothing set the result is empty.
  const std::vector<std::pair<Env, std::string>> cases = {
      {{{"STATE_DIRECTORY", "/var/lib/qtx-gpsdo/QTX1:/var/lib/other"}, {"HOME", "/home/u"}},
       "/var/lib/qtx-gpsdo/QTX1"},
      {{{"XDG_STATE_HOME", "/home/u/.state"}, {"HOME", "/home/u"}}, "/home/u/.state/qtx-gpsdo"},
      {{{"XDG_STATE_HOME", "relative"}, {"HOME", "/home/u"}}, "/home/u/.local/state/qtx-gpsdo"},
      {{{"HOME", "/home/u"}}, "/home/u/.local/state/qtx-gpsdo"},
      {{}, ""},
  };
  for (const auto& [env, expected] : cases) {
    // The lookup is passed in, so the table needs no change to the real environment; nullopt
    // stands for a variable that is not set.
    EXPECT_EQ(ServiceStateFolder([&env](const char* name) -> std::optional<std::string> {
                const auto it = env.find(name);
                if (it == env.end()) return std::nullopt;
                return it->second;
              }),
              expected);
  }
}

}  // namespace
}  // namespace qtx::events
