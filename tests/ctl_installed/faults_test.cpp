// The installed qtx-gpsdoctl as a process under faults and bad input: output that cannot be
// written (a full device, a full file system, a reader that leaves), signals in the middle of a
// command, and arguments that must be refused before anything reaches the simulated devices.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <optional>
#include <string>
#include <vector>

namespace qtx::testing {
namespace {

// Runs the installed program as a child process and judges it by exit code, its two output streams
// and the reports its simulated devices received. RunCtl and RunPipeline both go through
// RunProgram, which gives the child a fresh record file by way of the environment, may send it a
// signal, and collects an Outcome. The tests then hold the error text against the record, so a
// message such as "nothing was sent" has to agree with what arrived. The CSV tests first fill a
// file to a computed length, so the write stops in the middle of a row.
constexpr char kTwoOutputs[] = "QTX8A10473";

// The defaults describe a run that gave no usable result. RunProgram returns them unchanged when
// the program did not start or had to be killed after its time limit, so a test expecting a real
// exit code fails on -1.
struct Outcome {
  int exitCode = -1;  // -1: killed by a signal or timed out
  std::string out;
  std::string err;
  std::vector<std::string> record;  // "SERIAL hex" per report that reached a simulated device
};

// The default constructor is spelled out because the other constructor suppresses the implicit
// one, and RunPipeline passes Launch{}. RunPipeline puts its whole command line in the script, so
// the arguments here matter to RunCtl alone.
struct Launch {
  Launch() = default;
  explicit Launch(QStringList given) : arguments(std::move(given)) {}

  QStringList arguments;          // after --simulate
  QString stdoutFile;             // empty: read by the test
  bool appendToStdoutFile = false;
  std::optional<int> signalAfterStart;  // sent once the program has its handlers
  // The extra wait lets the command get some way into its work, so the signal lands in the middle
  // of it and not right after the handler was installed.
  int signalDelayMs = 200;  // after the handler is in place
};

// A file that cannot be opened gives an empty list, the same as a file without lines, so a run
// that recorded nothing needs no special case. Splitting "a\nb\n" gives "a", "b" and an empty
// piece, which is dropped.
std::vector<std::string> ReadRecord(const QString& path) {
  std::vector<std::string> lines;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return lines;
  for (const QByteArray& line : file.readAll().split('\n')) {
    if (!line.isEmpty()) lines.push_back(line.toStdString());
  }
  return lines;
}

// Until the process has its handler for signalNumber (the caught mask in /proc), at most 10 s.
void WaitUntilCaught(pid_t pid, int signalNumber) {
  // Running out of time is not reported here: the function just returns and the signal is sent
  // anyway. A program still without its handler then typically dies of the signal, which shows as
  // exit code -1.
  const QDeadlineTimer deadline(10000);
  while (!deadline.hasExpired()) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (status.open(QIODevice::ReadOnly)) {
      for (const QByteArray& line : status.readAll().split('\n')) {
        if (!line.startsWith("SigCgt:")) continue;
        bool ok = false;
        // The mask is hexadecimal, and signal n is bit n - 1: SIGTERM is 15, so its bit is 1 <<
        // 14, or 0x4000. The 7 skips the characters of "SigCgt:", and trimmed() removes the tab
        // behind it.
        const qulonglong caught = line.mid(7).trimmed().toULongLong(&ok, 16);
        if (ok && (caught & (1ull << (signalNumber - 1))) != 0) return;
      }
    }
    QThread::msleep(10);
  }
}

// Starts the program, optionally signals it, and waits for its end before reading anything back.
// The steps keep this order because the record is complete only once the process has finished. The
// record path must lie in a directory that outlives this call.
Outcome RunProgram(const QString& program, const QStringList& arguments, const Launch& launch,
                   const QString& record) {
  QProcess process;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("QTX_SIM_RECORD"), record);
  // The pipeline scripts find the program through this variable, so its path need not be quoted
  // into the shell text.
  environment.insert(QStringLiteral("QTX_INSTALLED_CTL"), QStringLiteral(QTX_INSTALLED_CTL));
  process.setProcessEnvironment(environment);
  // With a file set, standard output goes straight from the child to that file and outcome.out
  // stays empty. Append keeps what the file already holds, while Truncate empties it first.
  if (!launch.stdoutFile.isEmpty()) {
    process.setStandardOutputFile(launch.stdoutFile, launch.appendToStdoutFile
                                                         ? QIODevice::Append
                                                         : QIODevice::Truncate);
  }
  process.start(program, arguments);
  Outcome outcome;
  if (!process.waitForStarted(5000)) return outcome;
  if (launch.signalAfterStart) {
    const auto pid = static_cast<pid_t>(process.processId());
    WaitUntilCaught(pid, *launch.signalAfterStart);
    QThread::msleep(static_cast<unsigned long>(launch.signalDelayMs));
    ::kill(pid, *launch.signalAfterStart);
  }
  // A watch without --count has no end of its own, so this limit is what turns a missed signal or
  // an unnoticed write error into a failed test instead of a hang.
  if (!process.waitForFinished(30000)) {
    process.kill();
    process.waitForFinished();
    return outcome;
  }
  // A process ended by a signal has no exit code of its own and is mapped to -1. That keeps it
  // apart from a program that catches the signal and returns 128 plus its number.
  outcome.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
  outcome.out = process.readAllStandardOutput().toStdString();
  outcome.err = process.readAllStandardError().toStdString();
  outcome.record = ReadRecord(record);
  return outcome;
}

Outcome RunCtl(const Launch& launch) {
  // A new directory for this run keeps reports of earlier runs out of the record. It is removed
  // when the function returns, after RunProgram has read the file.
  QTemporaryDir dir;
  return RunProgram(QStringLiteral(QTX_INSTALLED_CTL),
                    QStringList{QStringLiteral("--simulate")} + launch.arguments, launch,
                    dir.filePath(QStringLiteral("record.txt")));
}

Outcome RunCtl(const QStringList& arguments) { return RunCtl(Launch{arguments}); }

// A shell pipeline, the program as "$QTX_INSTALLED_CTL"; the outcome's exit code is the shell's.
Outcome RunPipeline(const QString& script) {
  QTemporaryDir dir;
  return RunProgram(QStringLiteral("bash"), {QStringLiteral("-c"), script}, Launch{},
                    dir.filePath(QStringLiteral("record.txt")));
}

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// The receiver-message command of a rate for NAV-SAT, NAV-CLOCK and NAV-PVT, as it begins.
std::string RateCommand(const char* messageId, const char* rate) {
  // Gives a prefix, not the whole report: for "07" and "00" it is "QTX8A10473 000806010800010700".
  // Callers therefore compare with rfind(prefix, 0) == 0, which accepts whatever bytes follow but
  // demands the match at the start.
  return std::string(kTwoOutputs) + " 000806010800" + "01" + messageId + rate;
}

// Covers short outputs as well as endless ones. The last watch has no --count, so it can finish
// within the time limit only by noticing that its output failed.
TEST(InstalledCtlOutput, EveryCommandThatCannotWriteItsOutputExits1WithTheReason) {
  const QStringList serial = {QStringLiteral("--serial"), QString::fromLatin1(kTwoOutputs)};
  const std::vector<QStringList> commands = {
      {QStringLiteral("list")},
      {QStringLiteral("list"), QStringLiteral("--json")},
      QStringList{QStringLiteral("show")} + serial,
      QStringList{QStringLiteral("show"), QStringLiteral("--json")} + serial,
      QStringList{QStringLiteral("status")} + serial,
      QStringList{QStringLiteral("watch"), QStringLiteral("--count"), QStringLiteral("2")} + serial,
      QStringList{QStringLiteral("watch"), QStringLiteral("--csv")} + serial,
  };
  for (const QStringList& command : commands) {
    Launch launch{command};
    // Opening this Linux device works, but writing to it fails with "No space left on device". The
    // error thus appears when output is written or flushed, not at the start.
    launch.stdoutFile = QStringLiteral("/dev/full");
    const Outcome outcome = RunCtl(launch);
    const std::string name = command.join(' ').toStdString();
    EXPECT_EQ(outcome.exitCode, 1) << name << ": " << outcome.err;
    EXPECT_TRUE(Contains(outcome.err, "cannot write the output: No space left on device"))
        << name << ": " << outcome.err;
  }
}

// A CSV file whose first 4 KiB are nearly full: earlier lines, then room for watch's header and
// half a row, as this build prints them. Whatever stops the write there, the file must end
// with the header.
class WatchCsvIntoAFullFile : public ::testing::Test {
 protected:
  // Builds the nearly full file from a sample run, so header and row lengths are measured rather
  // than assumed. ASSERT leaves only this function when it fails, which is why callers wrap the
  // call in ASSERT_NO_FATAL_FAILURE.
  void Prepare(const QString& path) {
    csv = path;
    const Outcome sample = RunCtl({QStringLiteral("watch"), QStringLiteral("--csv"),
                                   QStringLiteral("--count"), QStringLiteral("1"),
                                   QStringLiteral("--serial"), QString::fromLatin1(kTwoOutputs)});
    ASSERT_EQ(sample.exitCode, 0) << sample.err;
    header = sample.out.substr(0, sample.out.find('\n') + 1);
    const std::size_t rowLength = sample.out.size() - header.size();
    // Half of the row must leave a few bytes of room, yet fewer than a whole row needs, even if
    // the next row's length differs slightly from the sample's.
    ASSERT_GT(rowLength, 10u);
    // With a header of 100 bytes and a row of 80, the filler is 4096 - 100 - 40 = 3956 bytes. The
    // header then ends at 4056, and the 40 bytes left hold half a row.
    earlier = QByteArray(static_cast<qsizetype>(4096 - header.size() - rowLength / 2), '#');
    earlier.back() = '\n';
    QFile file(csv);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(earlier), earlier.size());
  }

  // The comparison is exact: after the earlier lines there must be the header and nothing more. A
  // leftover piece of the row fails it, and so does a header that was cut or removed.
  void ExpectTheHeaderLast() const {
    QFile file(csv);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray written = file.readAll();
    ASSERT_TRUE(written.startsWith(earlier));
    EXPECT_EQ(written.mid(earlier.size()).toStdString(), header);
  }

  QString csv;
  std::string header;
  QByteArray earlier;
};

// A file system of two pages, one taken by a filler.
TEST_F(WatchCsvIntoAFullFile, OnAFullFileSystemEndsOnAWholeLineAndExits1) {
  if (::geteuid() != 0) {
    std::printf("SKIPPED: mounting a small file system needs root\n");
    GTEST_SKIP();
  }
  QTemporaryDir mountPoint;
  ASSERT_TRUE(mountPoint.isValid());
  // Being root is not enough in some containers, so a mount that fails skips the test instead of
  // failing it.
  if (QProcess::execute(QStringLiteral("mount"),
                        {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                         QStringLiteral("size=8k,mode=0700"), QStringLiteral("tmpfs"),
                         mountPoint.path()}) != 0) {
    std::printf("SKIPPED: this machine does not let root mount a tmpfs\n");
    GTEST_SKIP();
  }
  // The destructor unmounts on early returns from a failed ASSERT too. It is declared after
  // mountPoint and so runs before it, which frees the directory for removal. Files declared later
  // are closed earlier still, so they do not keep the mount busy.
  struct Unmount {
    QString path;
    ~Unmount() { QProcess::execute(QStringLiteral("umount"), {path}); }
  } unmount{mountPoint.path()};

  QFile filler(mountPoint.filePath(QStringLiteral("filler")));
  ASSERT_TRUE(filler.open(QIODevice::WriteOnly));
  ASSERT_EQ(filler.write(QByteArray(4096, 'f')), 4096);
  // Closing flushes QFile's buffer, so the filler really holds its page before the CSV file is
  // written.
  filler.close();
  ASSERT_NO_FATAL_FAILURE(Prepare(mountPoint.filePath(QStringLiteral("epochs.csv"))));

  Launch launch{{QStringLiteral("watch"), QStringLiteral("--csv"), QStringLiteral("--serial"),
                 QString::fromLatin1(kTwoOutputs)}};
  launch.stdoutFile = csv;
  // Without appending, the file would be emptied on opening and the prepared fill level lost.
  launch.appendToStdoutFile = true;
  const Outcome outcome = RunCtl(launch);
  EXPECT_EQ(outcome.exitCode, 1) << outcome.err;
  EXPECT_TRUE(Contains(outcome.err, "cannot write the output: No space left on device"))
      << outcome.err;
  ExpectTheHeaderLast();
  // The receiver's messages were switched off on the way out.
  ASSERT_GE(outcome.record.size(), 3u);
  // The record ends with the NAV-PVT command at rate 00, the last of the three that switch the
  // messages off.
  EXPECT_EQ(outcome.record.back().rfind(RateCommand("07", "00"), 0), 0u) << outcome.record.back();
}

// The same without root: a file size limit of 4096 bytes (bash counts KiB: ulimit -f 4) stops
// the write of the first row part-way, as a full disk does.
TEST_F(WatchCsvIntoAFullFile, AtItsSizeLimitEndsOnAWholeLineAndExits1) {
  QTemporaryDir dir;
  ASSERT_NO_FATAL_FAILURE(Prepare(dir.filePath(QStringLiteral("epochs.csv"))));
  // Going over a file size limit normally kills a process with SIGXFSZ. The trap ignores that
  // signal, and an ignored signal stays ignored across exec, so the write returns an error
  // instead. With exec the program replaces the shell, and its exit code is the one seen here.
  const Outcome outcome = RunPipeline(
      QStringLiteral("trap '' XFSZ; ulimit -f 4; exec \"$QTX_INSTALLED_CTL\" --simulate watch "
                     "--csv --serial ") +
      QString::fromLatin1(kTwoOutputs) + QStringLiteral(" >> '") + csv + QStringLiteral("'"));
  EXPECT_EQ(outcome.exitCode, 1) << outcome.err;
  EXPECT_TRUE(Contains(outcome.err, "cannot write the output: File too large")) << outcome.err;
  ExpectTheHeaderLast();
}

// With pipefail, exit code 0 means that the program itself ended normally and not just head. Death
// by SIGPIPE would show as 128 + 13 = 141.
TEST(InstalledCtlOutput, WatchIntoAPipeClosedByHeadEndsNormallyAndSwitchesTheMessagesOff) {
  const Outcome outcome = RunPipeline(
      QStringLiteral("set -o pipefail; \"$QTX_INSTALLED_CTL\" --simulate watch --serial ") +
      QString::fromLatin1(kTwoOutputs) + QStringLiteral(" | head -2"));
  EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
  EXPECT_EQ(QByteArray::fromStdString(outcome.out).count('\n'), 2) << outcome.out;
  EXPECT_FALSE(Contains(outcome.err, "cannot write")) << outcome.err;
  ASSERT_GE(outcome.record.size(), 3u);
  // The last three reports are checked by position, so the switching off must come in the order
  // 35, 22, 07 with nothing sent after it.
  const std::size_t n = outcome.record.size();
  EXPECT_EQ(outcome.record[n - 3].rfind(RateCommand("35", "00"), 0), 0u) << outcome.record[n - 3];
  EXPECT_EQ(outcome.record[n - 2].rfind(RateCommand("22", "00"), 0), 0u) << outcome.record[n - 2];
  EXPECT_EQ(outcome.record[n - 1].rfind(RateCommand("07", "00"), 0), 0u) << outcome.record[n - 1];
}

// The name is also part of the expected text: the program has to print "stopped by SIGHUP" and the
// like, so it must be spelled as the program spells it.
struct SignalCase {
  const char* name;
  int signalNumber;
};

// 1,000 settings take at least 10 s; the signal comes long before the end.
TEST(InstalledCtlSignals, SetStopsAfterTheSettingInFlightAndSaysWhatWasSent) {
  for (const SignalCase c : {SignalCase{"SIGHUP", SIGHUP}, SignalCase{"SIGINT", SIGINT},
                             SignalCase{"SIGTERM", SIGTERM}}) {
    Launch launch{{QStringLiteral("set"), QStringLiteral("--serial"),
                   QString::fromLatin1(kTwoOutputs)}};
    // Alternating values make the order visible in the record: report i must carry 01 for an even
    // i and 00 for an odd one, so a lost or repeated report shifts the pattern.
    for (int i = 0; i < 1000; ++i) {
      launch.arguments << (i % 2 == 0 ? QStringLiteral("fll=on") : QStringLiteral("fll=off"));
    }
    launch.signalAfterStart = c.signalNumber;
    const Outcome outcome = RunCtl(launch);
    // For SIGTERM this is 128 + 15 = 143. It must be returned by a normal exit, since death by the
    // signal itself gives -1.
    EXPECT_EQ(outcome.exitCode, 128 + c.signalNumber) << c.name << ": " << outcome.err;
    EXPECT_TRUE(Contains(outcome.err, std::string("stopped by ") + c.name)) << outcome.err;
    // Every report that arrived is named as sent, in order, and the rest as not sent.
    const std::size_t sent = outcome.record.size();
    // This also guarantees that at least one setting is left over, so the "not sent" list below
    // has an entry and its count needs no case for an empty list.
    ASSERT_LT(sent, 1000u) << c.name;
    for (std::size_t i = 0; i < sent; ++i) {
      const std::string value = i % 2 == 0 ? "01" : "00";
      // 17 characters cover the 10 of the serial, the blank and the 6 hex digits of the first
      // three bytes, such as 000b01. The rest of the report is not compared.
      EXPECT_EQ(outcome.record[i].substr(0, 17), std::string(kTwoOutputs) + " 000b" + value)
          << c.name << " report " << i;
    }
    const QRegularExpression summary(QStringLiteral("; sent: (.*); not sent: (.*)\n"));
    const QRegularExpressionMatch match = summary.match(QString::fromStdString(outcome.err));
    ASSERT_TRUE(match.hasMatch()) << outcome.err;
    // Entries are separated by commas, so 19 commas mean 20 settings. The word "nothing" has no
    // comma and would count as one, hence its own case.
    const qsizetype namedSent =
        match.captured(1) == QStringLiteral("nothing") ? 0 : match.captured(1).count(',') + 1;
    EXPECT_EQ(namedSent, static_cast<qsizetype>(sent)) << c.name;
    EXPECT_EQ(match.captured(2).count(',') + 1, static_cast<qsizetype>(1000 - sent)) << c.name;
  }
}

TEST(InstalledCtlSignals, WatchEndsNormallyOnEachSignalAndSwitchesTheMessagesOff) {
  for (const SignalCase c : {SignalCase{"SIGHUP", SIGHUP}, SignalCase{"SIGINT", SIGINT},
                             SignalCase{"SIGTERM", SIGTERM}}) {
    Launch launch{{QStringLiteral("watch"), QStringLiteral("--serial"),
                   QString::fromLatin1(kTwoOutputs)}};
    launch.signalAfterStart = c.signalNumber;
    const Outcome outcome = RunCtl(launch);
    EXPECT_EQ(outcome.exitCode, 0) << c.name << ": " << outcome.err;
    EXPECT_FALSE(Contains(outcome.err, "gone")) << c.name << ": " << outcome.err;
    // Stops the test before back() is called on an empty list, which would be undefined.
    ASSERT_FALSE(outcome.record.empty()) << c.name;
    EXPECT_EQ(outcome.record.back().rfind(RateCommand("07", "00"), 0), 0u)
        << c.name << ": " << outcome.record.back();
  }
}

struct RefusalCase {
  const char* name;
  QStringList arguments;  // after set --serial
  std::string errPart;
};

// The serial names a simulated device that exists, so the refusal comes from the setting itself.
// The two conflict cases hold settings that are valid one by one and refused for their
// combination.
TEST(InstalledCtlRefusals, SetRefusesOtherFormsAndConflictsWithExit2SendingNothing) {
  const RefusalCase cases[] = {
      {"a group separator", {"out1=2,500"}, "'2,500' is not a frequency"},
      {"a decimal comma", {"out2=2,5"}, "'2,5' is not a frequency"},
      {"a blank", {"out1=10 000"}, "'10 000' is not a frequency"},
      {"a sign", {"out1=+10"}, "'+10' is not a frequency"},
      {"an underscore", {"out1=1_000"}, "'1_000' is not a frequency"},
      {"two points", {"out1=10.0.0"}, "'10.0.0' is not a frequency"},
      {"a point alone", {"out1=."}, "'.' is not a frequency"},
      {"other digits", {"out1=\xef\xbc\x91\xef\xbc\x90"}, "is not a frequency"},
      {"just below the limit, typed as given",
       {"out1=1600000000.9999999"},
       "out1: 1600000000.9999999 Hz is read as 1600000001 Hz"},
      {"low power then 1PPS", {"out1-low-power=on", "pps=on"}, "out1-low-power=on stands before"},
      {"low power then NMEA", {"out1-low-power=on", "nmea=on"}, "out1-low-power=on stands before"},
  };
  for (const RefusalCase& c : cases) {
    const Outcome outcome = RunCtl(QStringList{QStringLiteral("set"), QStringLiteral("--serial"),
                                               QString::fromLatin1(kTwoOutputs)} +
                                   c.arguments);
    EXPECT_EQ(outcome.exitCode, 2) << c.name << ": " << outcome.err;
    EXPECT_TRUE(Contains(outcome.err, c.errPart)) << c.name << ": " << outcome.err;
    EXPECT_TRUE(Contains(outcome.err, "nothing was sent")) << c.name << ": " << outcome.err;
    // Checks the message against the device side: the claim that nothing was sent must match an
    // empty record.
    EXPECT_TRUE(outcome.record.empty()) << c.name;
  }
}

TEST(InstalledCtlRefusals, ARepeatedOptionIsRefusedWithExit2) {
  // The cases mix "--serial X" with "--serial=X", and repeat options with and without a value. The
  // last one looks like a single --simulate, but RunCtl puts its own in front, which makes two.
  const std::vector<QStringList> cases = {
      {"show", "--serial", "QTX8A10473", "--serial", "QTX10B20981"},
      {"set", "--serial", "QTX8A10473", "--serial=QTX10B20981", "fll=on"},
      {"watch", "--count", "1", "--count", "2", "--serial", "QTX8A10473"},
      {"list", "--json", "--json"},
      {"--simulate", "list"},
  };
  for (const QStringList& arguments : cases) {
    const Outcome outcome = RunCtl(arguments);
    EXPECT_EQ(outcome.exitCode, 2) << arguments.join(' ').toStdString() << ": " << outcome.err;
    EXPECT_TRUE(Contains(outcome.err, "given more than once")) << outcome.err;
    EXPECT_TRUE(outcome.out.empty()) << outcome.out;
    EXPECT_TRUE(outcome.record.empty());
  }
}

TEST(InstalledCtlRefusals, ParserErrorsShowTheArgumentEscaped) {
  // These arguments carry control characters that a terminal would act on if the message echoed
  // them raw. The message must show them as visible text such as \x1b, and the checks look for
  // both the missing raw bytes and the escaped form.
  for (const char* argument : {"--x\x1b]0;owned\x07y", "--\x1b[2J", "-\xc2\x9b"}) {
    const Outcome outcome = RunCtl({QStringLiteral("show"), QString::fromUtf8(argument)});
    EXPECT_EQ(outcome.exitCode, 2) << outcome.err;
    EXPECT_FALSE(Contains(outcome.err, "\x1b")) << outcome.err;
    EXPECT_FALSE(Contains(outcome.err, "\x07")) << outcome.err;
    EXPECT_FALSE(Contains(outcome.err, "\xc2\x9b")) << outcome.err;
    EXPECT_TRUE(Contains(outcome.err, "\\x1b") || Contains(outcome.err, "\\x9b")) << outcome.err;
  }
  // The same without a command before it, so the bad option is met among the global ones.
  const Outcome global = RunCtl({QStringLiteral("--\x1b[2J")});
  EXPECT_EQ(global.exitCode, 2);
  EXPECT_TRUE(Contains(global.err, "--\\x1b[2J")) << global.err;
}

// The serial is typed with lower-case letters, while the output must show the device's own
// spelling.
TEST(InstalledCtlSmaller, SerialInAnyCaseVersionShortOptionListHeaderAndOneDecimalCno) {
  const Outcome show = RunCtl({QStringLiteral("show"), QStringLiteral("--serial"),
                               QStringLiteral("qtx8A10473")});
  EXPECT_EQ(show.exitCode, 0) << show.err;
  EXPECT_TRUE(Contains(show.out, "serial=QTX8A10473\n")) << show.out;

  const Outcome shortVersion = RunCtl({QStringLiteral("-v")});
  const Outcome longVersion = RunCtl({QStringLiteral("--version")});
  EXPECT_EQ(shortVersion.exitCode, 0);
  EXPECT_EQ(shortVersion.out, longVersion.out);
  EXPECT_EQ(shortVersion.out.rfind("qtx-gpsdoctl ", 0), 0u) << shortVersion.out;

  const Outcome list = RunCtl({QStringLiteral("list")});
  EXPECT_EQ(list.out.substr(0, list.out.find('\n')), "SERIAL\tMODEL\tFIRMWARE\tPATH\tACCESS");

  const QStringList serial = {QStringLiteral("--serial"), QString::fromLatin1(kTwoOutputs)};
  const Outcome status = RunCtl(QStringList{QStringLiteral("status")} + serial);
  // The line breaks on both sides pin the whole line: 41.2 matches, while 41 and 41.25 do not. The
  // blanks around cno= in the watch check below do the same within a row.
  EXPECT_TRUE(QString::fromStdString(status.out)
                  .contains(QRegularExpression(QStringLiteral("\ncno_avg_dbhz=[0-9]+\\.[0-9]\n"))))
      << status.out;
  const Outcome watch =
      RunCtl(QStringList{QStringLiteral("watch"), QStringLiteral("--count"), QStringLiteral("1")} +
             serial);
  EXPECT_TRUE(QString::fromStdString(watch.out)
                  .contains(QRegularExpression(QStringLiteral(" cno=[0-9]+\\.[0-9] "))))
      << watch.out;
}

}  // namespace
}  // namespace qtx::testing
