// The seam of the window's message boxes: information, a question before an irreversible step,
// and an address the user may copy.
#pragma once

#include <QString>

class QWidget;

namespace qtx {

class MessageBoxes {
 public:
  virtual ~MessageBoxes() = default;
  // Shows an information box with an OK button over parent and returns when the user closed it.
  virtual void ShowInformation(QWidget* parent, const QString& title, const QString& text) = 0;
  // Asks text with two buttons, acceptText and Cancel. Cancel is the default button and the
  // answer to Escape or to closing the box; returns true only for an explicit acceptText.
  virtual bool Confirm(QWidget* parent, const QString& title, const QString& text,
                       const QString& acceptText) = 0;
  // Shows text with address below it as selectable text, so the user can copy it.
  virtual void ShowAddress(QWidget* parent, const QString& title, const QString& text,
                           const QString& address) = 0;
  // Shows a warning box without waiting for it: for a failure found during a poll tick, which
  // must not stop for the user. The box closes itself with its OK button.
  virtual void ShowNotice(QWidget* parent, const QString& title, const QString& text) = 0;
};

}  // namespace qtx
