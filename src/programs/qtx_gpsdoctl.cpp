// qtx-gpsdoctl: the devices of the family from a terminal and from scripts.
#include <QCoreApplication>
#include <atomic>
#include <csignal>
#include <ostream>
#include <iostream>

#include "ctl_app.h"
#include "line_output.h"

namespace {

std::atomic<int> gInterruption{0};

extern "C" void OnInterrupt(int signalNumber) { gInterruption = signalNumber; }

// A closed terminal, Ctrl+C and kill all ask the command to stop after the step in flight.
// Without SA_RESTART a wait in progress returns at once.
void CatchInterruptions() {
  struct sigaction action {};
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
  for (const int signalNumber : {SIGINT, SIGTERM, SIGHUP}) {
    sigaction(signalNumber, &action, nullptr);
  }
  // A reader that goes away is seen as EPIPE by the write, not as death by signal.
  std::signal(SIGPIPE, SIG_IGN);
}

}  // namespace

int main(int argc, char* argv[]) {
  // The plain poll dispatcher: a long-running command wakes on every input report, and the GLib
  // loop costs several times as much per wake-up; nothing here needs GLib's sources.
  qputenv("QT_NO_GLIB", "1");
  QCoreApplication app(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("qtx-gpsdoctl"));
  CatchInterruptions();
  qtx::ctl::DescriptorLineBuffer outBuffer(1, [] { return gInterruption.load() != 0; });
  std::ostream out(&outBuffer);
  return qtx::ctl::RunCtl(QCoreApplication::arguments(), out, std::cerr,
                          [] { return gInterruption.load(); });
}
