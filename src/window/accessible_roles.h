// Widgets that act as something their class does not say, for assistive technology: a label
// that works as a button or a link, a picture box that is a chart. Each carries its role, and
// the press action where a click does something, through an interface of its own.
#pragma once

#include <QAccessible>

class QWidget;

namespace qtx {

// The interfaces of the window's focusable labels and of the satellite chart; before the first of
// them is made.
void InstallAccessibleRoles();

// Gives widget role and, when pressable, the press action (a Space key to the widget, which
// acts as a click). Before anything asks the widget for its accessible interface.
void SetAccessibleRole(QWidget* widget, QAccessible::Role role, bool pressable);

}  // namespace qtx
