// While the application object connects to the display: the toolkit's messages are held, and a
// fatal one (a display that is set but cannot be reached) ends the program with one line and
// exit status 1, as a missing display does, instead of an abort with a core dump.
#pragma once

#include <QString>
#include <QtGlobal>
#include <vector>

namespace qtx {

class DisplayOpenGuard {
 public:
  // programName starts the line; display names what was tried ("DISPLAY :5").
  DisplayOpenGuard(QString programName, QString display);
  // Hands the held messages to the handler that was there before.
  ~DisplayOpenGuard();
  DisplayOpenGuard(const DisplayOpenGuard&) = delete;
  DisplayOpenGuard& operator=(const DisplayOpenGuard&) = delete;

  // The one line for a fatal message: "qtx-gpsdo: cannot open the display DISPLAY :5".
  static QString FailureLine(const QString& programName, const QString& display);

 private:
  static void Handle(QtMsgType type, const QMessageLogContext& context, const QString& message);
};

// What the environment names as the display the toolkit will try: "DISPLAY :5",
// "WAYLAND_DISPLAY wayland-0", or "the display" when neither is set.
QString DisplayInUse();

}  // namespace qtx
