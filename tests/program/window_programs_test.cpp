// The window programs as processes: their command line, the refusal without a display, and the
// normal shut-down on a termination signal, checked on what the simulated device received.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <QTemporaryDir>
#include <csignal>
#include <string>
#include <vector>

#include "program_version.h"

namespace qtx {
namespace {

// Runs the built programs as child processes and judges them by exit code, standard output,
// standard error and, for some demo runs, a record file the child writes. Tests mostly go through
// RunProgram, which starts from the display-free environment of WithoutDisplay and returns a
// Finished once the child has ended. Tests that need a running window add the offscreen platform
// to that environment, and further variables steer the demo. The signal test drives its own
// QProcess, since it has to act while the child still runs. kWaitMs bounds each single wait, not a
// whole test.
constexpr int kWaitMs = 20'000;

struct Finished {
  int exitCode = -1;
  QString out;
  QString err;
};

// The environment of a desktop session without any display, Qt's platform left to choose.
QProcessEnvironment WithoutDisplay() {
  // Starting from the real environment keeps what the child needs to run at all, such as library
  // paths; just the three names below are taken out. An inherited QT_QPA_PLATFORM=offscreen, for
  // instance, would let a window open where a test expects the refusal.
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
    env.remove(QString::fromLatin1(name));
  }
  return env;
}

// Failures are reported with EXPECT because the ASSERT macros cannot be used in a function that
// returns a value. After a timeout the caller therefore still gets a Finished, and the QProcess
// destructor kills the child.
Finished RunProgram(const char* program, const QStringList& arguments,
               const QProcessEnvironment& env = WithoutDisplay()) {
  QProcess process;
  process.setProcessEnvironment(env);
  process.start(QString::fromLatin1(program), arguments);
  EXPECT_TRUE(process.waitForFinished(kWaitMs)) << program;
  // A child ended by a signal or an abort has no meaningful exit code, so the manner of ending is
  // checked apart from the code that the caller compares.
  EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
  return {process.exitCode(), QString::fromLocal8Bit(process.readAllStandardOutput()),
          QString::fromLocal8Bit(process.readAllStandardError())};
}

// The name is more than a label for the trace: it is what the program must call itself in its
// usage, version and error lines.
struct Program {
  const char* path;
  const char* name;
};
const Program kPrograms[] = {{QTX_WINDOW_PROGRAM, "qtx-gpsdo"},
                             {QTX_DEMO_PROGRAM, "qtx-gpsdo-demo"}};

TEST(WindowPrograms, HelpPrintsTheUsageAndExitsZeroWithoutADisplay) {
  for (const Program& p : kPrograms) {
    SCOPED_TRACE(p.name);
    for (const char* option : {"--help", "-h"}) {
      const Finished run = RunProgram(p.path, {QString::fromLatin1(option)});
      EXPECT_EQ(run.exitCode, 0);
      EXPECT_TRUE(run.out.startsWith(QStringLiteral("Usage: %1 [options]").arg(p.name)))
          << run.out.toStdString();
      EXPECT_TRUE(run.out.contains(QStringLiteral("--version")));
      EXPECT_FALSE(run.out.contains(QStringLiteral("platform")));  // Qt's own stay hidden
      // Nothing at all may reach standard error, so even a stray Qt warning fails the run.
      EXPECT_EQ(run.err, QString());
    }
  }
}

TEST(WindowPrograms, VersionPrintsNameAndVersionAndExitsZero) {
  for (const Program& p : kPrograms) {
    SCOPED_TRACE(p.name);
    const Finished run = RunProgram(p.path, {QStringLiteral("--version")});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, QStringLiteral("%1 %2\n").arg(p.name, kProgramVersionText));
    EXPECT_EQ(run.err, QString());
  }
}

TEST(WindowPrograms, UnknownOptionOrArgumentPrintsTheUsageToStderrAndExitsTwo) {
  struct Case {
    const char* argument;
    const char* error;
  };
  // Each case gives the argument and the text that must follow the program's name. For --bogus,
  // standard error starts with "qtx-gpsdo: Unknown option 'bogus'." on a line of its own, and the
  // usage comes after it.
  for (const Case c : {Case{"--bogus", "Unknown option 'bogus'."},
                       Case{"stray", "unexpected argument 'stray'"}}) {
    SCOPED_TRACE(c.argument);
    const Finished run = RunProgram(QTX_WINDOW_PROGRAM, {QString::fromLatin1(c.argument)});
    // Status 2 stands for a wrong command line; the display tests below expect 1 for a correct one
    // that cannot be carried out.
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.out, QString());
    EXPECT_TRUE(run.err.startsWith(QStringLiteral("qtx-gpsdo: %1\n").arg(c.error)))
        << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(QStringLiteral("Usage: qtx-gpsdo [options]")));
  }
}

TEST(WindowPrograms, WithoutADisplayOneLineNamesTheVariablesAndTheExitIsOne) {
  for (const Program& p : kPrograms) {
    SCOPED_TRACE(p.name);
    const Finished run = RunProgram(p.path, {});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out, QString());
    EXPECT_EQ(run.err, QStringLiteral("%1: no display to open the window on: neither DISPLAY nor "
                                      "WAYLAND_DISPLAY is set\n")
                           .arg(p.name));
  }
  // With the platform fixed to xcb only DISPLAY matters, so the message must no longer mention
  // WAYLAND_DISPLAY. The comparison is exact, which also rules out additional lines from Qt.
  QProcessEnvironment x11 = WithoutDisplay();
  x11.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
  const Finished run = RunProgram(QTX_WINDOW_PROGRAM, {}, x11);
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.err, QStringLiteral("qtx-gpsdo: no display to open the window on: DISPLAY is not "
                                    "set\n"));
}

TEST(WindowPrograms, AnUnreachableDisplayIsOneLineAndExitOneNotACoreDump) {
  // A display number with no server: no socket of that number exists on this machine.
  int number = 73;
  while (QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(number))) ++number;
  // This gives ":73", or ":74" if a socket X73 exists and X74 does not.
  const QString display = QStringLiteral(":%1").arg(number);
  for (const Program& p : kPrograms) {
    SCOPED_TRACE(p.name);
    QProcessEnvironment env = WithoutDisplay();
    // DISPLAY is set this time, so the check for a missing variable passes and the connection
    // itself has to fail. Left to itself, Qt aborts when its platform plugin cannot start, which
    // the NormalExit check in RunProgram would catch.
    env.insert(QStringLiteral("DISPLAY"), display);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    const Finished run = RunProgram(p.path, {}, env);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, QStringLiteral("%1: cannot open the display DISPLAY %2\n").arg(p.name, display));
  }
}

// The record line of a CFG-MSG command with rate 0 for NAV message id, as the device received it.
std::string RateOffLine(const std::string& serial, uint8_t id) {
  // 06 01 is the class and id of CFG-MSG, 08 00 the payload length 8 in little-endian order, then
  // come the NAV class 01, the message id and the first rate. The zeros added below supply the
  // remaining rates and the padding.
  std::vector<uint8_t> report = {0x00, 0x08, 0x06, 0x01, 0x08, 0x00, 0x01, id, 0x00};
  // Lines are compared whole, so the padding counts: 9 bytes are given and 56 zeros follow. For id
  // 0x35 the line reads "<serial> 00 08 06 01 08 00 01 35 00" and then 56 more " 00".
  report.resize(65, 0);
  std::string line = serial;
  for (const uint8_t byte : report) {
    // Exactly enough for a blank, two digits and the terminating null.
    char hex[4];
    std::snprintf(hex, sizeof hex, " %02X", byte);
    line += hex;
  }
  return line;
}

TEST(WindowPrograms, DemoOnAnEmptyBusListsNothingAndEndsNormally) {
  QTemporaryDir dir;
  const QString record = dir.filePath(QStringLiteral("record"));
  QProcessEnvironment env = WithoutDisplay();
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  env.insert(QStringLiteral("QTX_DEMO_EMPTY_BUS"), QStringLiteral("1"));
  env.insert(QStringLiteral("QTX_DEMO_QUIT_AFTER_MS"), QStringLiteral("300"));
  env.insert(QStringLiteral("QTX_DEMO_RECORD"), record);
  const Finished run = RunProgram(QTX_DEMO_PROGRAM, {}, env);
  EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
  // A few searches ran and found nothing; no device received anything.
  EXPECT_TRUE(run.out.contains(QStringLiteral("listed:\n"))) << run.out.toStdString();
  QFile file(record);
  // The record must exist even when nothing was received; a missing file fails here instead of
  // passing as an empty one.
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_TRUE(file.readAll().isEmpty());
}

TEST(WindowPrograms, DemoPlaysARecordingOnItsOneDevice) {
  QProcessEnvironment env = WithoutDisplay();
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  env.insert(QStringLiteral("QTX_DEMO_QUIT_AFTER_MS"), QStringLiteral("800"));
  const Finished run = RunProgram(
      QTX_DEMO_PROGRAM,
      {QStringLiteral("--replay"), QStringLiteral(QTX_CAPTURE_DIR "/ublox-zed-f9p-hp.log"),
       QStringLiteral("--replay-speed"), QStringLiteral("10"), QStringLiteral("--replay-loop")},
      env);
  EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
  // The line feed right after the serial is part of the match: a second device on the same line
  // would break it.
  EXPECT_TRUE(run.out.contains(QStringLiteral("listed: QTX8A10473\n"))) << run.out.toStdString();
}

TEST(WindowPrograms, DemoRefusesABadReplayFileOrSpeedWithItsExitStatus) {
  QTemporaryDir dir;
  const QString notes = dir.filePath(QStringLiteral("notes.txt"));
  QFile file(notes);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("shopping list\n");
  // Closing flushes the text to disk before the child opens the file.
  file.close();
  QProcessEnvironment env = WithoutDisplay();
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  struct Case {
    QStringList arguments;
    int exitCode;
    const char* message;
  };
  // A file that cannot be read gives 1, unusable content or a bad option value gives 2. The last
  // case pairs the bad speed with a file that is unusable too, and the message must still name the
  // speed.
  const Case cases[] = {
      {{QStringLiteral("--replay"), dir.filePath(QStringLiteral("missing.ubx"))}, 1, "cannot read"},
      {{QStringLiteral("--replay"), notes}, 2, "no UBX frame and no NMEA sentence"},
      {{QStringLiteral("--replay"), notes, QStringLiteral("--replay-speed"), QStringLiteral("-1")},
       2, "above 0"},
  };
  for (const Case& c : cases) {
    const Finished run = RunProgram(QTX_DEMO_PROGRAM, c.arguments, env);
    EXPECT_EQ(run.exitCode, c.exitCode) << c.arguments.join(' ').toStdString();
    EXPECT_TRUE(run.err.contains(QString::fromLatin1(c.message))) << run.err.toStdString();
  }
}

// The demo and qtx-gpsdoctl --simulate share one family through QTX_SIMULATE_STATE: what the
// command line unplugged is gone in the window.
TEST(WindowPrograms, DemoSharesTheSimulatedFamilyOfTheCommandLine) {
  QTemporaryDir dir;
  QProcessEnvironment env = WithoutDisplay();
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  env.insert(QStringLiteral("QTX_SIMULATE_STATE"), dir.filePath(QStringLiteral("state.json")));
  const Finished unplug = RunProgram(
      QTX_CTL_PROGRAM,
      {QStringLiteral("--simulate"), QStringLiteral("simulate"), QStringLiteral("--serial"),
       QStringLiteral("QTX10B20981"), QStringLiteral("unplug")},
      env);
  // If the unplug failed, both devices would still be there and the listing below would prove
  // nothing about the shared state.
  ASSERT_EQ(unplug.exitCode, 0) << unplug.err.toStdString();
  env.insert(QStringLiteral("QTX_DEMO_QUIT_AFTER_MS"), QStringLiteral("1500"));
  const Finished run = RunProgram(QTX_DEMO_PROGRAM, {}, env);
  EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
  EXPECT_TRUE(run.out.contains(QStringLiteral("listed: QTX8A10473\n"))) << run.out.toStdString();
}

TEST(WindowPrograms, DemoEndsNormallyOnEachTerminationSignal) {
  for (const int signalNumber : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(signalNumber);
    QTemporaryDir dir;
    const QString record = dir.filePath(QStringLiteral("record"));
    QProcessEnvironment env = WithoutDisplay();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("QTX_DEMO_RECORD"), record);
    QProcess demo;
    demo.setProcessEnvironment(env);
    demo.start(QString::fromLatin1(QTX_DEMO_PROGRAM), {});
    ASSERT_TRUE(demo.waitForStarted(kWaitMs));
    // The demo says so once its window is up and the device's settings are loaded.
    while (!demo.readAllStandardOutput().contains("started\n")) {
      // Waiting for the line ensures that there is an opened device to shut down when the signal
      // arrives. The time limit starts anew with each wait, and a failed wait ends the test.
      ASSERT_TRUE(demo.waitForReadyRead(kWaitMs)) << demo.readAllStandardError().toStdString();
    }
    ASSERT_EQ(kill(static_cast<pid_t>(demo.processId()), signalNumber), 0);
    ASSERT_TRUE(demo.waitForFinished(kWaitMs));
    // By default each of these signals kills the process, which Qt reports as CrashExit. A normal
    // exit with code 0 shows that the demo turned the signal into an ordinary shut-down.
    EXPECT_EQ(demo.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(demo.exitCode(), 0);

    QFile file(record);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QStringList lines =
        QString::fromLatin1(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // The opened device received the three rate-0 commands last: NAV-SAT, NAV-CLOCK, NAV-PVT.
    bool found = false;
    // The test does not presume which of the two devices the demo opened, so it looks at the lines
    // of each.
    for (const char* serial : {"QTX8A10473", "QTX10B20981"}) {
      QStringList own;
      for (const QString& line : lines) {
        if (line.startsWith(QString::fromLatin1(serial) + QLatin1Char(' '))) own.append(line);
      }
      // Too few lines for the three commands means this was not the opened device; the check also
      // keeps the indices below from going negative. The found flag stops the test from passing
      // when both serials are skipped.
      if (own.size() < 3) continue;
      found = true;
      // Counting from the end pins both the order and the fact that nothing follows: with 10
      // lines, these are 7, 8 and 9.
      EXPECT_EQ(own[own.size() - 3].toStdString(), RateOffLine(serial, 0x35));
      EXPECT_EQ(own[own.size() - 2].toStdString(), RateOffLine(serial, 0x22));
      EXPECT_EQ(own[own.size() - 1].toStdString(), RateOffLine(serial, 0x07));
    }
    EXPECT_TRUE(found) << file.fileName().toStdString();
  }
}

}  // namespace
}  // namespace qtx
