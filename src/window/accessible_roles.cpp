// The interface of a widget with a role of its own: QAccessibleWidget with that role, the label's
// text as its value, and the press action.
#include "accessible_roles.h"

#include <QAccessibleWidget>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QVariant>

namespace qtx {

namespace {

constexpr char kRoleProperty[] = "qtxAccessibleRole";
constexpr char kPressProperty[] = "qtxAccessiblePress";

// The role and the press action are read when asked: the interface is made as the widget is,
// before the window gives it its role.
class RoleWidget final : public QAccessibleWidget {
 public:
  explicit RoleWidget(QWidget* widget) : QAccessibleWidget(widget) {}

  QAccessible::Role role() const override {
    const QVariant role = widget()->property(kRoleProperty);
    return role.isValid() ? static_cast<QAccessible::Role>(role.toInt()) : QAccessible::StaticText;
  }

  QString text(QAccessible::Text t) const override {
    const auto* label = qobject_cast<const QLabel*>(widget());
    // A label's changing text (the time, the position) is read after its fixed name.
    if (t == QAccessible::Name && label != nullptr && !label->text().trimmed().isEmpty()) {
      return widget()->accessibleName() + QStringLiteral(": ") + label->text().trimmed();
    }
    if (t == QAccessible::Value && label != nullptr) return label->text().trimmed();
    return QAccessibleWidget::text(t);
  }

  QStringList actionNames() const override {
    QStringList names = QAccessibleWidget::actionNames();
    if (Pressable() && widget()->isEnabled()) names.prepend(pressAction());
    return names;
  }

  void doAction(const QString& action) override {
    if (action != pressAction() || !Pressable() || !widget()->isEnabled()) {
      QAccessibleWidget::doAction(action);
      return;
    }
    // The widgets' key handling acts on Space as on a click.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    QCoreApplication::sendEvent(widget(), &press);
    QCoreApplication::sendEvent(widget(), &release);
  }

 private:
  bool Pressable() const { return widget()->property(kPressProperty).toBool(); }
};

QAccessibleInterface* RoleFactory(const QString& className, QObject* object) {
  if (object == nullptr || !object->isWidgetType()) return nullptr;
  if (className != QLatin1String("qtx::FocusFrameLabel") &&
      className != QLatin1String("qtx::SatelliteChartView")) {
    return nullptr;
  }
  return new RoleWidget(static_cast<QWidget*>(object));
}

}  // namespace

void InstallAccessibleRoles() {
  static const bool installed = [] {
    QAccessible::installFactory(RoleFactory);
    return true;
  }();
  (void)installed;
}

void SetAccessibleRole(QWidget* widget, QAccessible::Role role, bool pressable) {
  InstallAccessibleRoles();
  widget->setProperty(kRoleProperty, static_cast<int>(role));
  widget->setProperty(kPressProperty, pressable);
}

}  // namespace qtx
