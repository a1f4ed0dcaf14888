// A program of the ecosystem (gpsd, gpspipe, promtool, Prometheus) or the service itself, run by
// a test: started with its arguments, its output read line by line with a deadline, and stopped
// by its process ID with bounded waits when the test is done.
#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <optional>

namespace qtx::peers {

using Clock = std::chrono::steady_clock;

class PeerProcess {
 public:
  PeerProcess() = default;
  ~PeerProcess() { Stop(); }
  PeerProcess(const PeerProcess&) = delete;
  PeerProcess& operator=(const PeerProcess&) = delete;

  // False, with the reason in Error(), when the program is missing or does not start.
  bool Start(const QString& program, const QStringList& arguments,
             const QStringList& extraEnvironment = {});
  QString Error() const { return error_; }
  qint64 Pid() const { return process_.processId(); }
  bool Running() const { return process_.state() == QProcess::Running; }

  // The next whole line of standard output (or of standard error), nullopt when none comes
  // before deadline or the program ends.
  std::optional<QByteArray> NextLine(Clock::time_point deadline, bool fromStderr = false);
  // Reads lines until match accepts one; that line, or nullopt at the deadline.
  std::optional<QByteArray> LineMatching(const std::function<bool(const QByteArray&)>& match,
                                         Clock::time_point deadline, bool fromStderr = false);
  // Writes to standard input and closes it.
  void WriteAndClose(const QByteArray& input);
  // Waits for the program's own end; its exit code, nullopt on a crash or at the deadline.
  std::optional<int> WaitForExit(int milliseconds);
  QByteArray AllStdout();
  QByteArray AllStderr();

  // SIGTERM, up to 3 s for it to end, then SIGKILL and up to 2 s.
  void Stop();

 private:
  QProcess process_;
  QString error_;
  QByteArray stdoutBuffer_;
  QByteArray stderrBuffer_;
};

// The port the service printed for its metrics page on 127.0.0.1; 0 when none within 10 s.
uint16_t MetricsPort(PeerProcess& serve);

// A port on 127.0.0.1 that was free a moment ago.
uint16_t FreeLoopbackPort();
// Whether something listens on 127.0.0.1:port.
bool AcceptsConnections(uint16_t port);

// GET path from 127.0.0.1:port; the body of a 200 answer, nullopt otherwise.
std::optional<QByteArray> HttpGet(uint16_t port, const QByteArray& path);

// Until condition holds or deadline; whether it held.
bool WaitFor(const std::function<bool()>& condition, Clock::time_point deadline);

inline Clock::time_point In(std::chrono::milliseconds span) { return Clock::now() + span; }

}  // namespace qtx::peers
