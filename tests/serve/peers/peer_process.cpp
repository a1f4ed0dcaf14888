// Running the peers and talking to them over loopback.
#include "peer_process.h"

#include <QProcessEnvironment>
#include <QTcpServer>
#include <QTcpSocket>
#include <csignal>
#include <thread>

namespace qtx::peers {
namespace {

// Runs a child program through QProcess with blocking, bounded waits, so tests need no Qt event
// loop, and adds small loopback helpers for ports and HTTP. Output moves from the process into one
// buffer per channel; NextLine takes whole lines off the front, and LineMatching is built on it.
// AllStdout and AllStderr therefore return only what those two have not yet consumed. Start has to
// come before the calls that read, write or wait.
int MsUntil(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  return static_cast<int>(std::max<int64_t>(0, left.count()));
}

}  // namespace

bool PeerProcess::Start(const QString& program, const QStringList& arguments,
                        const QStringList& extraEnvironment) {
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  // Splits at the first '=' only, so a value may contain more of them: LSAN_OPTIONS=suppressions=x
  // sets LSAN_OPTIONS to suppressions=x.
  for (const QString& assignment : extraEnvironment) {
    const qsizetype equals = assignment.indexOf(QLatin1Char('='));
    environment.insert(assignment.left(equals), assignment.mid(equals + 1));
  }
  process_.setProcessEnvironment(environment);
  process_.start(program, arguments);
  if (!process_.waitForStarted(5000)) {
    error_ = program + QStringLiteral(": ") + process_.errorString();
    return false;
  }
  return true;
}

std::optional<QByteArray> PeerProcess::NextLine(Clock::time_point deadline, bool fromStderr) {
  QByteArray& buffer = fromStderr ? stderrBuffer_ : stdoutBuffer_;
  const auto channel = fromStderr ? QProcess::StandardError : QProcess::StandardOutput;
  for (;;) {
    process_.setReadChannel(channel);
    buffer += process_.readAll();
    const qsizetype end = buffer.indexOf('\n');
    if (end >= 0) {
      QByteArray line = buffer.left(end);
      buffer.remove(0, end + 1);
      return line;
    }
    // Tested only after the buffer was refilled and searched, so a line that has already arrived
    // is returned even past the deadline or after the program's end. A last line without a newline
    // is not returned; it stays in the buffer.
    if (process_.state() != QProcess::Running || Clock::now() >= deadline) return std::nullopt;
    // waitForReadyRead wakes for either channel; a short wait keeps the other from stalling us.
    process_.waitForReadyRead(std::min(MsUntil(deadline), 100));
  }
}

std::optional<QByteArray> PeerProcess::LineMatching(
    const std::function<bool(const QByteArray&)>& match, Clock::time_point deadline,
    bool fromStderr) {
  // Lines that match rejects are consumed too, so later calls no longer see them.
  while (const std::optional<QByteArray> line = NextLine(deadline, fromStderr)) {
    if (match(*line)) return line;
  }
  return std::nullopt;
}

void PeerProcess::WriteAndClose(const QByteArray& input) {
  process_.write(input);
  process_.waitForBytesWritten(5000);
  // Gives the program end-of-file on its standard input, which a reader of the whole input waits
  // for.
  process_.closeWriteChannel();
}

std::optional<int> PeerProcess::WaitForExit(int milliseconds) {
  // waitForFinished also answers false for a process that has already ended, so the state is
  // checked first.
  if (process_.state() != QProcess::NotRunning && !process_.waitForFinished(milliseconds)) {
    return std::nullopt;
  }
  if (process_.exitStatus() != QProcess::NormalExit) return std::nullopt;
  return process_.exitCode();
}

QByteArray PeerProcess::AllStdout() {
  process_.setReadChannel(QProcess::StandardOutput);
  // Takes what has arrived so far without waiting, and keeps it in the buffer, so a second call
  // returns the same text plus anything newer.
  stdoutBuffer_ += process_.readAll();
  return stdoutBuffer_;
}

QByteArray PeerProcess::AllStderr() {
  process_.setReadChannel(QProcess::StandardError);
  stderrBuffer_ += process_.readAll();
  return stderrBuffer_;
}

void PeerProcess::Stop() {
  // Makes a repeated call harmless: the destructor calls Stop again after a test has done so
  // itself.
  if (process_.state() == QProcess::NotRunning) return;
  process_.terminate();  // SIGTERM to this process's own ID
  if (process_.waitForFinished(3000)) return;
  process_.kill();
  process_.waitForFinished(2000);
}

uint16_t MetricsPort(PeerProcess& serve) {
  const std::optional<QByteArray> line = serve.LineMatching(
      [](const QByteArray& l) { return l.contains("metrics at http://127.0.0.1:"); },
      In(std::chrono::seconds(10)), true);
  if (!line) return 0;
  const qsizetype at = line->indexOf("127.0.0.1:") + 10;
  return static_cast<uint16_t>(line->mid(at, line->indexOf('/', at) - at).toUInt());
}

bool AcceptsConnections(uint16_t port) {
  QTcpSocket socket;
  socket.connectToHost(QHostAddress::LocalHost, port);
  return socket.waitForConnected(200);
}

uint16_t FreeLoopbackPort() {
  QTcpServer probe;
  // Port 0 lets the system choose. The probe stops listening when it is destroyed on return, which
  // frees the number for the program that gets it.
  if (!probe.listen(QHostAddress::LocalHost, 0)) return 0;
  return probe.serverPort();
}

std::optional<QByteArray> HttpGet(uint16_t port, const QByteArray& path) {
  QTcpSocket socket;
  socket.connectToHost(QHostAddress::LocalHost, port);
  if (!socket.waitForConnected(1000)) return std::nullopt;
  socket.write("GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
  QByteArray answer;
  const auto deadline = In(std::chrono::milliseconds(5000));
  // Done when the server closes or the body reaches its Content-Length.
  const auto complete = [&answer] {
    const qsizetype body = answer.indexOf("\r\n\r\n");
    if (body < 0) return false;
    const QByteArray head = answer.left(body).toLower();
    const qsizetype at = head.indexOf("content-length:");
    // Without a Content-Length only the server's close, or the 5 s deadline, ends the reading.
    if (at < 0) return false;
    const qsizetype end = head.indexOf("\r\n", at);
    // The 15 is the length of "content-length:". head stops before the blank line, so its last
    // header has no line end, and end < 0 then means to take the rest.
    const qsizetype length = head.mid(at + 15, end < 0 ? -1 : end - at - 15).trimmed().toLongLong();
    // The 4 is the blank line's "\r\n\r\n": with body at 80 and a length of 20, the answer is
    // complete at 104 bytes.
    return answer.size() - body - 4 >= length;
  };
  while (Clock::now() < deadline && !complete() &&
         socket.state() == QAbstractSocket::ConnectedState) {
    socket.waitForReadyRead(100);
    answer += socket.readAll();
  }
  answer += socket.readAll();
  if (!answer.startsWith("HTTP/1.1 200")) return std::nullopt;
  const qsizetype body = answer.indexOf("\r\n\r\n");
  return body < 0 ? std::nullopt : std::optional<QByteArray>(answer.mid(body + 4));
}

bool WaitFor(const std::function<bool()>& condition, Clock::time_point deadline) {
  // The condition is tested before the clock, so it runs at least once even when the deadline has
  // passed, and once more after the last sleep.
  while (!condition()) {
    if (Clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

}  // namespace qtx::peers
