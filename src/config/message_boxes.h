// The seam of the information message box, the window's only message.
#pragma once

#include <QString>

class QWidget;

namespace qtx {

class MessageBoxes {
 public:
  virtual ~MessageBoxes() = default;
  // Shows an information box with an OK button over parent and returns when the user closed it.
  virtual void ShowInformation(QWidget* parent, const QString& title, const QString& text) = 0;
};

}  // namespace qtx
