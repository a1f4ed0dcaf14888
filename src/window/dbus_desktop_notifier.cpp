#include "dbus_desktop_notifier.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QStringList>
#include <QVariantMap>

namespace qtx {

namespace {
constexpr int kExpireDefault = -1;  // the server's own timeout
}  // namespace

std::string NotificationBodyText(const std::string& plain) {
  return QString::fromStdString(plain).toHtmlEscaped().toStdString();
}

void DbusDesktopNotifier::Notify(const std::string& summary, const std::string& body) {
  QDBusMessage call = QDBusMessage::createMethodCall(
      QStringLiteral("org.freedesktop.Notifications"),
      QStringLiteral("/org/freedesktop/Notifications"),
      QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
  call << QStringLiteral("qtx-gpsdo") << 0u << QStringLiteral("qtx-gpsdo")
       << QString::fromStdString(summary) << QString::fromStdString(NotificationBodyText(body))
       << QStringList() << QVariantMap() << kExpireDefault;
  // No reply awaited: a missing or slow notification service never holds up the window.
  call.setAutoStartService(true);
  bus_.send(call);
}

}  // namespace qtx
