// qtx-gpsdoctl: the devices of the family from a terminal and from scripts.
#include <QCoreApplication>
#include <atomic>
#include <csignal>
#include <iostream>

#include "ctl/ctl_app.h"

namespace {

std::atomic<bool> gInterrupted{false};

extern "C" void OnInterrupt(int /*signal*/) { gInterrupted = true; }

}  // namespace

int main(int argc, char* argv[]) {
  // The plain poll dispatcher: a long-running command wakes on every input report, and the GLib
  // loop costs several times as much per wake-up; nothing here needs GLib's sources.
  qputenv("QT_NO_GLIB", "1");
  QCoreApplication app(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("qtx-gpsdoctl"));
  std::signal(SIGINT, OnInterrupt);
  std::signal(SIGTERM, OnInterrupt);
  return qtx::ctl::RunCtl(QCoreApplication::arguments(), std::cout, std::cerr,
                          [] { return gInterrupted.load(); });
}
