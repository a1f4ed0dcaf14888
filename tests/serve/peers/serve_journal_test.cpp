// The real qtx-gpsdoctl serve on journald's stream (JOURNAL_STREAM naming its standard error):
// every line it writes, its own or worded by the option parsing all commands share, begins with
// its syslog priority.
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <signal.h>

#include <cstdint>
#include <string>

#include "peer_process.h"

namespace qtx::peers {
namespace {

using namespace std::chrono_literals;

// Starts the service through bash with its own standard error named as the journal's stream, then
// judges the text that comes back. Each test passes StartOnJournal a fresh PeerProcess, waits for
// an exit or for particular lines, checks the priority of the lines it knows, and last puts the
// whole of standard error through EveryLineHasAPriority. What provokes the lines differs: refused
// options, signals that unplug and replug the simulated device, or a replayed recording holding
// one short frame.
const QString kGpsdoctl = QStringLiteral(QTX_GPSDOCTL_PATH);
const QStringList kServeEnvironment{
    QStringLiteral("LSAN_OPTIONS=suppressions=" QTX_LSAN_SUPPRESSIONS)};
// Runs the program with JOURNAL_STREAM set to its standard error's device and inode.
const QString kOnJournalStream =
    QStringLiteral("JOURNAL_STREAM=$(stat -L -c %d:%i /proc/self/fd/2) exec \"$0\" \"$@\"");

// programArguments go before the command's name, arguments after it.
bool StartOnJournal(PeerProcess& serve, const QStringList& arguments,
                    const QStringList& programArguments = {}) {
  // After the script, bash -c takes the next argument as $0 and the rest as $@, so kGpsdoctl is
  // the program run. Because of exec it replaces the shell and keeps its process ID: the signals
  // the tests send to serve.Pid() reach the service, not bash.
  return serve.Start(QStringLiteral("bash"),
                     QStringList{QStringLiteral("-c"), kOnJournalStream, kGpsdoctl} +
                         programArguments + QStringList{QStringLiteral("serve")} + arguments,
                     kServeEnvironment);
}

// Every non-empty line begins with "<N>", N from 3 (error) to 6 (info).
::testing::AssertionResult EveryLineHasAPriority(const QByteArray& text) {
  // A text ending in a newline splits into a last empty piece, which is skipped. Empty text
  // passes, so the tests also look for a line they expect.
  for (const QByteArray& line : text.split('\n')) {
    if (line.isEmpty()) continue;
    // The size is tested first, so that line[2] is not read past the end of a short line.
    if (line.size() < 3 || line[0] != '<' || line[1] < '3' || line[1] > '6' || line[2] != '>') {
      return ::testing::AssertionFailure() << "no priority: " << line.toStdString();
    }
  }
  return ::testing::AssertionSuccess();
}

struct OptionErrorCase {
  const char* name;
  QStringList arguments;
  const char* start;  // how standard error begins
};

TEST(ServeJournalPriorities, EveryOptionErrorIsAnError) {
  const OptionErrorCase cases[] = {
      {"unknown option", {QStringLiteral("--bogus")}, "<3>qtx-gpsdoctl serve: "},
      {"hold not a number", {QStringLiteral("--event-hold=soon")},
       "<3>qtx-gpsdoctl serve: --event-hold: "},
      {"offset out of range", {QStringLiteral("--time-offset=5")},
       "<3>qtx-gpsdoctl serve: --time-offset "},
      {"time without a serial", {QStringLiteral("--chrony-sock=/run/x.sock")},
       "<3>qtx-gpsdoctl serve: --chrony-sock and --ntp-shm "},
      {"shared-memory unit", {QStringLiteral("--serial=QTX8A10473"), QStringLiteral("--ntp-shm=999")},
       "<3>qtx-gpsdoctl serve: --ntp-shm "},
      {"profile not readable", {QStringLiteral("--enforce=/nonexistent/profile")},
       "<3>qtx-gpsdoctl serve: --enforce: cannot read "},
  };
  for (const OptionErrorCase& c : cases) {
    PeerProcess serve;
    ASSERT_TRUE(StartOnJournal(serve, QStringList{QStringLiteral("--simulate")} + c.arguments))
        << serve.Error().toStdString();
    // Status 2 tells a refused command line from a failure in running.
    EXPECT_EQ(serve.WaitForExit(5000), 2) << c.name;
    const QByteArray err = serve.AllStderr();
    EXPECT_TRUE(err.startsWith(c.start)) << c.name << ": " << err.toStdString();
    EXPECT_TRUE(EveryLineHasAPriority(err)) << c.name;
  }
}

TEST(ServeJournalPriorities, TheLinkIsInfoTheAttachANoticeAndTheLossAWarning) {
  QTemporaryDir dir;
  const QString link = dir.filePath(QStringLiteral("gps0"));
  PeerProcess serve;
  ASSERT_TRUE(StartOnJournal(serve, {QStringLiteral("--simulate"),
                                     QStringLiteral("--serial=QTX8A10473"), QStringLiteral("--pty"),
                                     link}))
      << serve.Error().toStdString();
  const auto linkLine = serve.LineMatching(
      [](const QByteArray& l) { return l.contains(" -> /dev/pts/"); }, In(5s), true);
  ASSERT_TRUE(linkLine);
  // The priority is not part of the wait's pattern: a line with the wrong one is found and
  // printed, where otherwise the wait would time out.
  EXPECT_TRUE(linkLine->startsWith("<6>qtx-gpsdoctl serve: QTX8A10473: ")) << linkLine->toStdString();
  const auto attached = serve.LineMatching(
      [](const QByteArray& l) { return l.endsWith("QTX8A10473: attached"); }, In(5s), true);
  ASSERT_TRUE(attached);
  EXPECT_TRUE(attached->startsWith("<5>")) << attached->toStdString();

  // The simulated device unplugged.
  ASSERT_EQ(::kill(static_cast<pid_t>(serve.Pid()), SIGUSR1), 0);
  const auto gone = serve.LineMatching(
      [](const QByteArray& l) { return l.endsWith("QTX8A10473: gone; waiting for it to come back"); },
      In(5s), true);
  ASSERT_TRUE(gone);
  EXPECT_TRUE(gone->startsWith("<4>")) << gone->toStdString();
  ASSERT_EQ(::kill(static_cast<pid_t>(serve.Pid()), SIGUSR2), 0);
  ASSERT_TRUE(serve.LineMatching(
      [](const QByteArray& l) { return l.endsWith("QTX8A10473: attached"); }, In(5s), true));

  serve.Stop();
  EXPECT_TRUE(EveryLineHasAPriority(serve.AllStderr()));
}

// A NAV-PVT frame with a 20-byte payload, half of what its fields take, checksum included.
QByteArray RuntNavPvt() {
  // The size is given because the last byte is zero: without it the array would end after 0x14.
  // 0x14 0x00 is the payload length 20, low byte first.
  QByteArray frame("\xB5\x62\x01\x07\x14\x00", 6);
  frame.append(20, '\0');
  uint8_t a = 0;
  uint8_t b = 0;
  // The UBX checksum runs from the class byte to the end of the payload, without the two sync
  // bytes, modulo 256. Here a ends at 1 + 7 + 20 = 28, and b at 65 after the header, then 65 + 20
  // * 28 = 625, which is 113. With a valid checksum, only the length is left to object to.
  for (qsizetype i = 2; i < frame.size(); ++i) {
    a = static_cast<uint8_t>(a + static_cast<uint8_t>(frame[i]));
    b = static_cast<uint8_t>(b + a);
  }
  frame.append(static_cast<char>(a));
  frame.append(static_cast<char>(b));
  return frame;
}

TEST(ServeJournalPriorities, TheReceiversDroppedMessageIsAWarning) {
  QTemporaryDir dir;
  const QString recording = dir.filePath(QStringLiteral("runt.ubx"));
  QFile file(recording);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(RuntNavPvt());
  // Closing writes out what QFile buffers, before the service opens the recording.
  file.close();
  PeerProcess serve;
  // Here --simulate goes before the command's name, together with --replay and its file.
  ASSERT_TRUE(StartOnJournal(serve,
                             {QStringLiteral("--serial=QTX8A10473"), QStringLiteral("--pty"),
                              dir.filePath(QStringLiteral("gps0"))},
                             {QStringLiteral("--simulate"), QStringLiteral("--replay"), recording}))
      << serve.Error().toStdString();
  const auto dropped = serve.LineMatching(
      [](const QByteArray& l) { return l.contains("NAV-PVT of 20 bytes"); }, In(5s), true);
  ASSERT_TRUE(dropped);
  // This line is headed qtx.ubx instead of qtx-gpsdoctl serve, so it shows that the priority is
  // also put on messages logged under another name.
  EXPECT_TRUE(dropped->startsWith("<4>qtx.ubx: QTX8A10473: ")) << dropped->toStdString();
  serve.Stop();
  EXPECT_TRUE(EveryLineHasAPriority(serve.AllStderr()));
}

}  // namespace
}  // namespace qtx::peers
