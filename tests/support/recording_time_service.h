// A time service on a test's private bus, answering SetTime as the desktop's time service does:
// with success or with the error reply a test chooses, and recording every call.
#pragma once

#include <QDBusConnection>
#include <QDBusContext>
#include <QObject>
#include <QString>
#include <vector>

namespace qtx::testing {

class RecordingTimeService final : public QObject, protected QDBusContext {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.timedate1")

 public:
  struct Call {
    qlonglong usecUtc = 0;
    bool relative = false;
    bool interactive = false;         // the method's own argument
    bool interactiveAllowed = false;  // the message's allow-interactive-authorization flag
  };

  // Registers the service's name and object on the bus at address.
  explicit RecordingTimeService(const QString& address);
  ~RecordingTimeService() override;

  bool Registered() const { return registered_; }
  // Every later call is answered with this error; an empty name answers with success.
  void AnswerWithError(const QString& name, const QString& text = QStringLiteral("refused")) {
    errorName_ = name;
    errorText_ = text;
  }
  const std::vector<Call>& Calls() const { return calls_; }

 public slots:
  void SetTime(qlonglong usec_utc, bool relative, bool interactive);

 private:
  QString connectionName_;
  QDBusConnection connection_;
  bool registered_ = false;
  QString errorName_;
  QString errorText_;
  std::vector<Call> calls_;
};

}  // namespace qtx::testing
