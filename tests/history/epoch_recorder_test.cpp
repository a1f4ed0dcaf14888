// Recording epochs: the header and one row per epoch, a writer that fails, a disk that is full,
// and paths that cannot be written.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <vector>

#include "gnss/nav_messages.h"
#include "history/epoch_recorder.h"
#include "history/line_writer.h"
#include "support/filling_writer.h"

namespace qtx {
namespace {

// Builds the same epoch for each call except for its time, so the rows of one test differ only in
// their first column and can be compared as literal text. fix_ok is set as well, though the header
// has no column for it.
NavEpoch EpochAt(int second) {
  NavEpoch e;
  e.utc_valid = true;
  e.utc_unix_ms = 1'709'802'300'000 + second * 1000;  // 2024-03-07T09:05:00Z on
  e.fix_type = 3;
  e.fix_ok = true;
  e.satellites_used = 7;
  e.satellites_with_signal = 2;
  e.cno_avg_dbhz = 37.5;
  e.antenna_ok = true;
  e.signal_ok = true;
  e.lat_deg = 51.4778161;
  e.lon_deg = -0.001467;
  e.alt_msl_m = 45.678;
  e.drift_ns_per_s = -1234;
  return e;
}

// The whole first line including its newline, compared byte for byte with what the writer
// received. Its column order is also the order of the values in the rows expected below.
constexpr char kHeader[] =
    "utc,fix_type,satellites_used,satellites_with_signal,cno_avg_dbhz,antenna_ok,signal_ok,lat_deg,"
    "lon_deg,alt_msl_m,drift_ns_per_s\n";

TEST(EpochRecorder, WritesTheHeaderThenOneRowPerEpoch) {
  std::vector<std::string> kept;
  EpochRecorder recorder;
  std::string reason;
  // The writer moves into the recorder, while the lines land in kept, which the test owns and can
  // read at any time. The number is how many lines the writer takes before it fails, so 100 leaves
  // this test ample room.
  ASSERT_TRUE(recorder.Start(std::make_unique<FillingWriter>(kept, 100), "run.csv", reason));
  EXPECT_TRUE(recorder.Recording());
  // Start itself writes the header, and Lines counts it, so two epochs later the count is 3.
  EXPECT_EQ(recorder.Lines(), 1u);
  EXPECT_TRUE(recorder.Record(EpochAt(0)));
  EXPECT_TRUE(recorder.Record(EpochAt(1)));
  EXPECT_EQ(recorder.Lines(), 3u);
  EXPECT_EQ(recorder.Name(), "run.csv");
  ASSERT_EQ(kept.size(), 3u);
  EXPECT_EQ(kept[0], kHeader);
  EXPECT_EQ(kept[1], "2024-03-07T09:05:00.000Z,3,7,2,37.5,1,1,51.4778161,-0.001467,45.678,-1234\n");
  EXPECT_EQ(kept[2], "2024-03-07T09:05:01.000Z,3,7,2,37.5,1,1,51.4778161,-0.001467,45.678,-1234\n");
  recorder.Stop();
  EXPECT_FALSE(recorder.Recording());
  // Nothing is written after Stop.
  EXPECT_TRUE(recorder.Record(EpochAt(2)));
  // Record returned true above although no line was added: its result says that there is no
  // failure to report, not that a row was written.
  EXPECT_EQ(kept.size(), 3u);
}

// Gaps are measured between epochs that carry a time. The marker is a line of its own, starting
// with "#", placed between the two rows it separates.
TEST(EpochRecorder, AGapOfMoreThanFiveSecondsIsMarkedBeforeTheRowAfterIt) {
  std::vector<std::string> kept;
  EpochRecorder recorder;
  std::string reason;
  ASSERT_TRUE(recorder.Start(std::make_unique<FillingWriter>(kept, 100), "gap.csv", reason));
  NavEpoch noTime = EpochAt(3);
  noTime.utc_valid = false;
  // 0 s, 5 s (no gap: exactly the limit), an epoch without time, then 37 s: a gap.
  for (const NavEpoch& e : {EpochAt(0), EpochAt(5), noTime, EpochAt(37), EpochAt(38)}) {
    EXPECT_TRUE(recorder.Record(e));
  }
  ASSERT_EQ(kept.size(), 7u);
  EXPECT_EQ(kept[1].substr(0, 24), "2024-03-07T09:05:00.000Z");
  EXPECT_EQ(kept[2].substr(0, 24), "2024-03-07T09:05:05.000Z");
  // An epoch without a valid time still gets its row. Its first column stays empty and the other
  // values are written as usual.
  EXPECT_EQ(kept[3], ",3,7,2,37.5,1,1,51.4778161,-0.001467,45.678,-1234\n");
  // The marker names the last timed epoch, at 5 s, and the next one, at 37 s: 32 s apart. The
  // epoch without a time in between neither closes the gap nor moves its start.
  EXPECT_EQ(kept[4],
            "# gap: no epochs from 2024-03-07T09:05:05.000Z to 2024-03-07T09:05:37.000Z\n");
  EXPECT_EQ(kept[5].substr(0, 24), "2024-03-07T09:05:37.000Z");
  EXPECT_EQ(kept[6].substr(0, 24), "2024-03-07T09:05:38.000Z");
  // One header, five rows and one marker: the marker counts as a line too.
  EXPECT_EQ(recorder.Lines(), 7u);
  // A new recording does not compare with the last one's rows.
  ASSERT_TRUE(recorder.Start(std::make_unique<FillingWriter>(kept, 100), "again.csv", reason));
  EXPECT_TRUE(recorder.Record(EpochAt(100)));
  EXPECT_EQ(kept.back().substr(0, 24), "2024-03-07T09:06:40.000Z");
}

TEST(EpochRecorder, AWriterThatFailsEndsTheRecordingAndKeepsTheLinesWritten) {
  std::vector<std::string> kept;
  EpochRecorder recorder;
  std::string reason;
  ASSERT_TRUE(recorder.Start(std::make_unique<FillingWriter>(kept, 6), "full.csv", reason));
  // With room for six lines, the header and the epochs 0 to 4 fit exactly. Epoch 5 is the seventh
  // line, and its Record is the one that returns false.
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(recorder.Record(EpochAt(i)));
  EXPECT_FALSE(recorder.Record(EpochAt(5)));
  EXPECT_FALSE(recorder.Recording());
  EXPECT_EQ(recorder.FailureReason(), "No space left on device");
  // The refused line is not counted, so the count still agrees with the lines the writer kept.
  EXPECT_EQ(recorder.Lines(), 6u);
  EXPECT_EQ(kept.size(), 6u);
  EXPECT_EQ(kept[5], "2024-03-07T09:05:04.000Z,3,7,2,37.5,1,1,51.4778161,-0.001467,45.678,-1234\n");
  // Later epochs are not written and do not report again.
  EXPECT_TRUE(recorder.Record(EpochAt(6)));
  EXPECT_EQ(kept.size(), 6u);
}

// With no room at all, the header that Start writes already fails, so Start returns false, passes
// on the writer's reason and leaves the recorder idle.
TEST(EpochRecorder, AHeaderThatCannotBeWrittenRefusesTheStart) {
  std::vector<std::string> kept;
  EpochRecorder recorder;
  std::string reason;
  EXPECT_FALSE(recorder.Start(std::make_unique<FillingWriter>(kept, 0), "none.csv", reason));
  EXPECT_EQ(reason, "No space left on device");
  EXPECT_FALSE(recorder.Recording());
}

TEST(FileLineWriter, WritesWholeLinesStraightToTheFile) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const std::string path = dir.filePath(QStringLiteral("epochs.csv")).toStdString();
  std::string reason;
  auto writer = FileLineWriter::Create(path, reason);
  ASSERT_NE(writer, nullptr) << reason;
  // The caller supplies the newline; the file read back below holds just the bytes given here.
  ASSERT_TRUE(writer->WriteLine("a,b\n", reason));
  ASSERT_TRUE(writer->WriteLine("1,2\n", reason));
  // Readable while the writer is still open: nothing waits in a buffer of the program.
  QFile file(QString::fromStdString(path));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll(), QByteArray("a,b\n1,2\n"));
}

TEST(FileLineWriter, AFullDiskGivesItsReason) {
  // /dev/full takes an open for writing and fails every write with ENOSPC.
  if (!QFile::exists(QStringLiteral("/dev/full"))) GTEST_SKIP() << "no /dev/full";
  std::string reason;
  auto writer = FileLineWriter::Create("/dev/full", reason);
  // Opening succeeds here, so the error can only show up in WriteLine, which must return false and
  // fill in the reason.
  ASSERT_NE(writer, nullptr) << reason;
  EXPECT_FALSE(writer->WriteLine("utc\n", reason));
  EXPECT_EQ(reason, "No space left on device");
}

TEST(FileLineWriter, RefusesPathsItCannotWriteWithTheReason) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  struct Case {
    const char* name;
    std::string path;
    std::string reason;
  };
  const std::vector<Case> cases = {
      {"missing_folder", dir.filePath(QStringLiteral("no/such/folder/x.csv")).toStdString(),
       "No such file or directory"},
      {"a_folder", dir.path().toStdString(), "Is a directory"},
      {"empty", "", "No file name"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh string for each case, so a reason left by the case before cannot satisfy the check.
    std::string reason;
    EXPECT_EQ(FileLineWriter::Create(c.path, reason), nullptr);
    EXPECT_EQ(reason, c.reason);
  }
}

}  // namespace
}  // namespace qtx
