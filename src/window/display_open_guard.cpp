// Holding the toolkit's messages while it opens the display.
#include "display_open_guard.h"

#include <cstdio>
#include <cstdlib>

namespace qtx {

namespace {

// Queues toolkit messages while a guard lives and replays them on destruction, but ends the
// process on a fatal one. The handler is a plain function, so its state sits in file-level
// variables, which allow one guard at a time.
struct Held {
  QtMsgType type;
  QString category;
  QString message;
};

QtMessageHandler previous = nullptr;
QString guardedProgram;
QString guardedDisplay;
std::vector<Held>* held = nullptr;

}  // namespace

DisplayOpenGuard::DisplayOpenGuard(QString programName, QString display) {
  guardedProgram = std::move(programName);
  guardedDisplay = std::move(display);
  held = new std::vector<Held>();
  // Installed last, because Handle uses held without a null check.
  previous = qInstallMessageHandler(&DisplayOpenGuard::Handle);
}

DisplayOpenGuard::~DisplayOpenGuard() {
  // Restored before the replay, so a message logged meanwhile does not grow the vector being
  // iterated.
  qInstallMessageHandler(previous);
  for (const Held& h : *held) {
    const QByteArray category = h.category.toUtf8();
    const QMessageLogContext context(nullptr, 0, nullptr, category.constData());
    if (previous != nullptr) {
      previous(h.type, context, h.message);
    } else {
      std::fprintf(stderr, "%s\n", qPrintable(h.message));
    }
  }
  delete held;
  held = nullptr;
}

QString DisplayOpenGuard::FailureLine(const QString& programName, const QString& display) {
  return QStringLiteral("%1: cannot open the display %2").arg(programName, display);
}

void DisplayOpenGuard::Handle(QtMsgType type, const QMessageLogContext& context,
                              const QString& message) {
  if (type != QtFatalMsg) {
    // The category is copied since the context is only valid during this call.
    held->push_back({type, QString::fromUtf8(context.category), message});
    return;
  }
  // The toolkit cannot go on: one line, and the exit status of a missing display.
  std::fprintf(stderr, "%s\n", qPrintable(FailureLine(guardedProgram, guardedDisplay)));
  std::fflush(stderr);
  // Exits without running destructors or atexit handlers, so messages still held are dropped.
  std::_Exit(1);
}

QString DisplayInUse() {
  const QString platform = qEnvironmentVariable("QT_QPA_PLATFORM");
  const QString x11 = qEnvironmentVariable("DISPLAY");
  const QString wayland = qEnvironmentVariable("WAYLAND_DISPLAY");
  // With both displays set, Wayland is named unless the platform starts with xcb: wayland-0 and :0
  // under xcb give "DISPLAY :0".
  if (!wayland.isEmpty() && !platform.startsWith(QStringLiteral("xcb"))) {
    return QStringLiteral("WAYLAND_DISPLAY ") + wayland;
  }
  if (!x11.isEmpty()) return QStringLiteral("DISPLAY ") + x11;
  return QStringLiteral("the display");
}

}  // namespace qtx
