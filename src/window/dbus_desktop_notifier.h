// Notifications through org.freedesktop.Notifications on the session bus.
#pragma once

#include <QDBusConnection>

#include "desktop_notifier.h"

namespace qtx {

class DbusDesktopNotifier : public DesktopNotifier {
 public:
  explicit DbusDesktopNotifier(QDBusConnection bus = QDBusConnection::sessionBus())
      : bus_(std::move(bus)) {}
  void Notify(const std::string& summary, const std::string& body) override;

 private:
  QDBusConnection bus_;
};

// The body with &, < and > as entities: servers that take body markup would read them as tags.
std::string NotificationBodyText(const std::string& plain);

}  // namespace qtx
