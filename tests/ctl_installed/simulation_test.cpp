// The installed qtx-gpsdoctl's simulation as scripts use it: settings that last from one run to
// the next, a fresh start, faults that make the exit codes of real trouble show, concurrent runs
// that keep each other's changes, and the README's examples as written.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <filesystem>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "ctl_installed/installed_run.h"

namespace qtx::testing {
namespace {

// Treats the simulation as a small world that outlives each process. Runs of simulate unplug
// devices, plug them in or set faults, and later runs of show, set, status or list must see the
// result. serve and watch are started directly and kept running while other runs change the
// family, with their stderr read piece by piece to follow them. Two tests give the program an
// environment of their own to check the state file and its folder, and the last one runs the
// commands found in the README.
const QString kTwoOutputs = QStringLiteral("QTX8A10473");
const QString kSingleOutput = QStringLiteral("QTX10B20981");

// The value of KEY in show's key=value text; "" when absent.
std::string ShownValue(const std::string& text, const std::string& key) {
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    // The "=" is part of the match, so asking for out1 does not find the line of out1-exact.
    if (line.rfind(key + "=", 0) == 0) return line.substr(key.size() + 1);
  }
  return "";
}

// Starts a new process on every call, so the value comes from the stored state and not from the
// run that set it. A failed run is reported but does not stop the test.
std::string Shown(const QString& serial, const std::string& key) {
  const ProgramRun run = RunInstalled({QStringLiteral("show"), QStringLiteral("--serial"), serial});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  return ShownValue(run.out, key);
}

TEST(InstalledSimulation, SettingsLastUntilTheSimulationIsReset) {
  ASSERT_EQ(RunInstalled({QStringLiteral("set"), QStringLiteral("--serial"), kTwoOutputs,
                          QStringLiteral("out1=0.9"), QStringLiteral("fll=on")})
                .exitCode,
            0);
  // The device holds whole steps of 2^-32 Hz: 0.9 becomes 3865470566 / 2^32, whose full decimal
  // expansion is this text.
  EXPECT_EQ(Shown(kTwoOutputs, "out1-exact"), "0.8999999999068677425384521484375");
  EXPECT_EQ(Shown(kTwoOutputs, "fll"), "on");
  EXPECT_EQ(Shown(kSingleOutput, "out1"), "10000000");  // the other device is untouched

  // Reset and show share one run, so the reset must take effect before the command reads the
  // device.
  const ProgramRun fresh = RunInstalled({QStringLiteral("--simulate-reset"), QStringLiteral("show"),
                                         QStringLiteral("--serial"), kTwoOutputs});
  EXPECT_EQ(fresh.exitCode, 0) << fresh.err;
  EXPECT_EQ(ShownValue(fresh.out, "out1"), "10000000");
  EXPECT_EQ(ShownValue(fresh.out, "fll"), "off");
}

TEST(InstalledSimulation, AnUnpluggedDeviceStaysAwayUntilPluggedIn) {
  // The serial number in any letter case, as --serial takes it everywhere.
  ASSERT_EQ(RunInstalled({QStringLiteral("simulate"), QStringLiteral("--serial"),
                          kSingleOutput.toLower(), QStringLiteral("unplug")})
                .exitCode,
            0);
  // With one device attached, no --serial is needed.
  const ProgramRun show = RunInstalled({QStringLiteral("show")});
  EXPECT_EQ(show.exitCode, 0) << show.err;
  EXPECT_EQ(ShownValue(show.out, "serial"), "QTX8A10473");
  ASSERT_EQ(RunInstalled({QStringLiteral("simulate"), QStringLiteral("plug")}).exitCode, 0);
  // With two devices attached again, show without --serial is ambiguous; exit code 2 therefore
  // proves that the device is back.
  EXPECT_EQ(RunInstalled({QStringLiteral("show")}).exitCode, 2);
}

// One fault and the command that should reveal it. The test adds the serial number to both, so
// neither list may contain it; name also serves as the test's name suffix.
struct FaultCase {
  const char* name;
  QStringList faults;
  QStringList command;
  int exitCode;
  const char* expectedText;  // in stdout or stderr
};

// googletest finds this by argument-dependent lookup, so it must stay in the namespace of
// FaultCase. Without it, failure messages would not show the case by its name.
void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }

class InstalledFault : public ::testing::TestWithParam<FaultCase> {};

TEST_P(InstalledFault, ShowsAsWithHardware) {
  const FaultCase& c = GetParam();
  QStringList fault{QStringLiteral("simulate"), QStringLiteral("--serial"), kTwoOutputs,
                    QStringLiteral("fault")};
  // The fault is set in a run of its own and must last into the next one.
  ASSERT_EQ(RunInstalled(fault + c.faults).exitCode, 0);
  const ProgramRun run =
      RunInstalled(c.command + QStringList{QStringLiteral("--serial"), kTwoOutputs});
  EXPECT_EQ(run.exitCode, c.exitCode) << run.out << run.err;
  // The two streams are joined so that a case need not say which one carries its text.
  EXPECT_NE((run.out + run.err).find(c.expectedText), std::string::npos) << run.out << run.err;
}

// A missing fix, a shorted antenna and a lost signal are states that status reports with exit code
// 0; a silent receiver gives 4 after 5 s, well within the 15 s that RunInstalled allows. With
// unplug-after=1 the device takes out1 and is gone when gnss follows, so gnss is the key named.
INSTANTIATE_TEST_SUITE_P(
    Faults, InstalledFault,
    ::testing::Values(
        FaultCase{"ReadsBackOther", {QStringLiteral("reads-back-other")},
                  {QStringLiteral("set"), QStringLiteral("out1=5e6")}, 3,
                  "out1: set 5e6, the device reports 10000000 Hz"},
        FaultCase{"ReceiverSilent", {QStringLiteral("receiver-silent")},
                  {QStringLiteral("status")}, 4, "no navigation epoch within 5 s"},
        FaultCase{"NoFix", {QStringLiteral("no-fix")},
                  {QStringLiteral("status"), QStringLiteral("--json")}, 0,
                  "\"fix_ok\":false,\"fix_type\":0"},
        FaultCase{"AntennaShorted", {QStringLiteral("antenna-shorted")},
                  {QStringLiteral("status")}, 0, "antenna=shorted"},
        FaultCase{"SignalLost", {QStringLiteral("signal-lost")},
                  {QStringLiteral("status")}, 0, "signal=none"},
        FaultCase{"UnpluggedInTheMiddleOfASet", {QStringLiteral("unplug-after=1")},
                  {QStringLiteral("set"), QStringLiteral("out1=5e6"), QStringLiteral("gnss=gps")},
                  1, "did not take gnss"}),
    [](const ::testing::TestParamInfo<FaultCase>& info) { return std::string(info.param.name); });

TEST(InstalledSimulation, AnUnplugInTheMiddleLastsAndClearingFaultsDoesNotPlugIn) {
  ASSERT_EQ(RunInstalled({QStringLiteral("simulate"), QStringLiteral("--serial"), kTwoOutputs,
                          QStringLiteral("fault"), QStringLiteral("unplug-after=1")})
                .exitCode,
            0);
  // Two settings are needed: fll=on uses up the one command the fault lets through, and pps=on
  // meets a device that is gone.
  const ProgramRun set = RunInstalled({QStringLiteral("set"), QStringLiteral("--serial"),
                                       kTwoOutputs, QStringLiteral("fll=on"),
                                       QStringLiteral("pps=on")});
  EXPECT_EQ(set.exitCode, 1) << set.err;
  // Clearing removes the fault only. The device stays unplugged, as the list below shows, until
  // plug is run.
  ASSERT_EQ(RunInstalled({QStringLiteral("simulate"), QStringLiteral("clear")}).exitCode, 0);
  const ProgramRun list = RunInstalled({QStringLiteral("list")});
  EXPECT_EQ(list.out.find("QTX8A10473"), std::string::npos) << list.out;
  ASSERT_EQ(RunInstalled({QStringLiteral("simulate"), QStringLiteral("plug")}).exitCode, 0);
  // The command that reached the device before it went away stays applied.
  EXPECT_EQ(Shown(kTwoOutputs, "fll"), "on");
  // Off is the starting value, so the second setting never reached the device.
  EXPECT_EQ(Shown(kTwoOutputs, "pps"), "off");
}

TEST(InstalledSimulation, ConcurrentRunsKeepEachOthersChanges) {
  // Each run changes one device; a run that wrote back the state it read at its start would
  // undo what the others did meanwhile.
  // Six runs set OUT1 (three on each device) while two others list the devices.
  std::vector<std::unique_ptr<QProcess>> runs;
  // Index 0 collects the frequencies for the two-output device, index 1 those for the
  // single-output one.
  std::set<std::string> given[2];
  for (int i = 0; i < 8; ++i) {
    const int device = i % 2;
    // Runs 0 to 5 set 1000001 to 1000006: the odd values go to the two-output device, the even
    // ones to the other. Runs 6 and 7 only list.
    const std::string hertz = std::to_string(1'000'001 + i);
    const QStringList arguments =
        i >= 6 ? QStringList{QStringLiteral("--simulate"), QStringLiteral("list")}
               : QStringList{QStringLiteral("--simulate"), QStringLiteral("set"),
                             QStringLiteral("--serial"), device == 0 ? kTwoOutputs : kSingleOutput,
                             QStringLiteral("out1=") + QString::fromStdString(hertz)};
    if (i < 6) given[device].insert(hertz);
    // Held by pointer because a QProcess can be neither copied nor moved into the vector.
    runs.push_back(std::make_unique<QProcess>());
    // start() does not wait for the program to end, which is what lets the eight runs overlap.
    runs.back()->start(QStringLiteral(QTX_INSTALLED_CTL), arguments);
  }
  for (const auto& process : runs) {
    ASSERT_TRUE(process->waitForFinished(15000));
    EXPECT_EQ(process->exitCode(), 0) << process->readAllStandardError().toStdString();
  }
  // Which of the three runs on a device comes last is left open, so any of their values is
  // accepted. The starting 10000000 would mean that a change was lost.
  EXPECT_EQ(given[0].count(Shown(kTwoOutputs, "out1")), 1u);
  EXPECT_EQ(given[1].count(Shown(kSingleOutput, "out1")), 1u);
}

TEST(InstalledSimulation, AStateFileThatIsNotOneIsRefusedUntilReset) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("state.json"));
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  // This is well-formed JSON, but plugged holds a string. The refusal must therefore come from
  // checking the members, not from parsing.
  file.write("{\"format\":1,\"devices\":{\"QTX8A10473\":{\"plugged\":\"yes\"}}}");
  // Closing writes out the buffered text before the other process reads the file.
  file.close();
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  // Only the runs given this environment use the damaged file; the state the other tests use stays
  // out of it.
  environment.insert(QStringLiteral("QTX_SIMULATE_STATE"), path);
  const ProgramRun refused = RunInstalled({QStringLiteral("list")}, false, environment);
  EXPECT_EQ(refused.exitCode, 1);
  EXPECT_NE(refused.err.find("--simulate-reset"), std::string::npos) << refused.err;
  // The same path is used again, so the reset must get past the very file that was refused.
  const ProgramRun fresh =
      RunInstalled({QStringLiteral("--simulate-reset"), QStringLiteral("list")}, false, environment);
  EXPECT_EQ(fresh.exitCode, 0) << fresh.err;
}

TEST(InstalledSimulation, TheDefaultStateLivesInAFolderOfTheUsersAlone) {
  QTemporaryDir runtime;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  // With this variable set, the state would go to the file it names and the default place would
  // not be tried.
  environment.remove(QStringLiteral("QTX_SIMULATE_STATE"));
  environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
  const QStringList set{QStringLiteral("set"), QStringLiteral("--serial"), kTwoOutputs,
                        QStringLiteral("fll=on")};
  ASSERT_EQ(RunInstalled(set, false, environment).exitCode, 0);
  const QString folder = runtime.filePath(QStringLiteral("qtx-gpsdo"));
  // Compares all permission bits: read, write and search for the owner, and nothing for group or
  // others.
  EXPECT_EQ(std::filesystem::status(folder.toStdString()).permissions(),
            std::filesystem::perms::owner_all);
  EXPECT_TRUE(QFile::exists(folder + QStringLiteral("/simulation.json")));

  // A folder others may write to is not trusted with the state.
  ASSERT_TRUE(QFile::setPermissions(folder, QFile::permissions(folder) | QFile::WriteOther));
  // The same command succeeded above, so the changed permission is the only cause of the refusal.
  const ProgramRun refused = RunInstalled(set, false, environment);
  EXPECT_EQ(refused.exitCode, 1);
  EXPECT_NE(refused.err.find("is not a folder of this user's alone"), std::string::npos)
      << refused.err;
}

// Reads the running program's stderr until it holds text, at most 10 s.
bool Says(QProcess& process, QByteArray& said, const char* text) {
  // Each wait for more output has its own 10 s. said belongs to the caller and keeps growing, so a
  // text split over two reads is still found, but a text seen earlier matches at once. The process
  // must have stderr as its read channel for the wait to notice it.
  while (!said.contains(text) && process.waitForReadyRead(10000)) {
    said += process.readAllStandardError();
  }
  return said.contains(text);
}

TEST(InstalledSimulation, ARunningServiceSharesTheFamilyWithTheOtherRuns) {
  QTemporaryDir dir;
  QProcess serve;
  serve.setReadChannel(QProcess::StandardError);
  serve.start(QStringLiteral(QTX_INSTALLED_CTL),
              {QStringLiteral("serve"), QStringLiteral("--simulate"), QStringLiteral("--serial"),
               kTwoOutputs, QStringLiteral("--pty"), dir.filePath(QStringLiteral("link"))});
  QByteArray said;
  ASSERT_TRUE(Says(serve, said, "QTX8A10473: attached")) << said.toStdString();
  // Sent from a separate process while serve is running, so serve has to notice a change it did
  // not make.
  ASSERT_EQ(RunInstalled({QStringLiteral("simulate"), QStringLiteral("--serial"), kTwoOutputs,
                          QStringLiteral("unplug")})
                .exitCode,
            0);
  EXPECT_TRUE(Says(serve, said, "QTX8A10473: gone")) << said.toStdString();
  ASSERT_EQ(RunInstalled({QStringLiteral("simulate"), QStringLiteral("plug")}).exitCode, 0);
  // The first "attached" is still in said, and Says would return on it immediately. The second one
  // is therefore searched for from the position of "gone" onwards.
  const qsizetype gone = said.indexOf("QTX8A10473: gone");
  while (said.indexOf("QTX8A10473: attached", gone) < 0 && serve.waitForReadyRead(10000))
    said += serve.readAllStandardError();
  // indexOf gives -1 when nothing is found, which fails this comparison.
  EXPECT_GT(said.indexOf("QTX8A10473: attached", gone), gone) << said.toStdString();
  serve.terminate();
  ASSERT_TRUE(serve.waitForFinished(10000));
  EXPECT_EQ(serve.exitCode(), 0);
}

TEST(InstalledSimulation, WatchGoesOnWhenAnotherRunPlugsTheDeviceInAgain) {
  QProcess watch;
  watch.setReadChannel(QProcess::StandardError);
  watch.start(QStringLiteral(QTX_INSTALLED_CTL),
              {QStringLiteral("--simulate"), QStringLiteral("watch"), QStringLiteral("--csv"),
               QStringLiteral("--count"), QStringLiteral("4"), QStringLiteral("--serial"),
               kTwoOutputs});
  ASSERT_TRUE(watch.waitForStarted());
  // The header and a first row, then the device goes away.
  QByteArray rows;
  QElapsedTimer waited;
  waited.start();
  while (rows.count('\n') < 2 && waited.elapsed() < 10000) {
    // The read channel is stderr, so rows on stdout do not end this wait. Short waits of 100 ms,
    // each followed by a read of stdout, pick them up, and the timer limits the whole loop.
    watch.waitForReadyRead(100);
    rows += watch.readAllStandardOutput();
  }
  // More than one row may have arrived by now, so the count is a lower bound.
  ASSERT_GE(rows.count('\n'), 2) << rows.toStdString();
  ASSERT_EQ(RunInstalled({QStringLiteral("simulate"), QStringLiteral("--serial"), kTwoOutputs,
                          QStringLiteral("unplug")})
                .exitCode,
            0);
  QByteArray said;
  EXPECT_TRUE(Says(watch, said, "device QTX8A10473 is gone")) << said.toStdString();
  ASSERT_EQ(RunInstalled({QStringLiteral("simulate"), QStringLiteral("plug")}).exitCode, 0);
  EXPECT_TRUE(Says(watch, said, "device QTX8A10473 is back")) << said.toStdString();
  ASSERT_TRUE(watch.waitForFinished(15000));
  EXPECT_EQ(watch.exitCode(), 0);
  rows += watch.readAllStandardOutput();
  // A second header after the return, or a count started anew, would give more than five lines.
  EXPECT_EQ(rows.count('\n'), 5) << rows.toStdString();  // the header and four epochs
}

// The command lines of the README's fenced block that follows the line holding marker.
std::vector<QStringList> ReadmeCommands(const QString& marker) {
  QFile readme(QStringLiteral(QTX_README));
  EXPECT_TRUE(readme.open(QIODevice::ReadOnly));
  const QString text = QString::fromUtf8(readme.readAll());
  const qsizetype at = text.indexOf(marker);
  EXPECT_GE(at, 0) << marker.toStdString();
  // The 6 is the length of the opening fence with its newline, so start is the first character of
  // the block's content.
  const qsizetype start = text.indexOf(QStringLiteral("```sh\n"), at) + 6;
  const qsizetype end = text.indexOf(QStringLiteral("```"), start);
  std::vector<QStringList> commands;
  for (QString line : text.mid(start, end - start).split(QLatin1Char('\n'))) {
    // Cuts off a trailing shell comment. Without a '#', indexOf gives -1 and left(-1) keeps the
    // whole line.
    line = line.left(line.indexOf(QLatin1Char('#'))).trimmed();
    if (!line.startsWith(QStringLiteral("qtx-gpsdoctl "))) continue;
    // Splits at blanks and drops the program's name. Quotes have no meaning here, so the README's
    // commands must do without quoted arguments.
    commands.push_back(line.split(QLatin1Char(' '), Qt::SkipEmptyParts).mid(1));
  }
  return commands;
}

TEST(InstalledSimulation, TheReadmesExamplesWorkAsWritten) {
  const std::vector<QStringList> preparation =
      ReadmeCommands(QStringLiteral("The examples without hardware"));
  const std::vector<QStringList> examples =
      ReadmeCommands(QStringLiteral("### From a terminal and from scripts"));
  // An empty list would let the loop below pass without running anything.
  ASSERT_FALSE(preparation.empty());
  ASSERT_GE(examples.size(), 6u);
  // The files the examples write land in a folder of their own.
  QTemporaryDir work;
  // The current folder belongs to the whole test process and is inherited by the programs it
  // starts, so it is kept to be restored.
  const QString before = QDir::currentPath();
  ASSERT_TRUE(QDir::setCurrent(work.path()));
  // The preparation goes first, since its effects on the shared state have to be there for the
  // examples.
  for (const std::vector<QStringList>* block : {&preparation, &examples}) {
    for (const QStringList& command : *block) {
      // Simulation is chosen through the environment, so no --simulate is put in front and the
      // words stay as the README has them.
      const ProgramRun run = RunInstalled(command, true);
      // EXPECT rather than ASSERT: a failing example must not leave the test before the current
      // folder is restored.
      EXPECT_EQ(run.exitCode, 0) << command.join(QLatin1Char(' ')).toStdString() << ": " << run.err;
    }
  }
  // Done before work is destroyed, so the process is not left standing in a deleted folder.
  QDir::setCurrent(before);
}

}  // namespace
}  // namespace qtx::testing
