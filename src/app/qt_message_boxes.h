// The real information box of the desktop.
#pragma once

#include "config/message_boxes.h"

namespace qtx {

// A modal QMessageBox.
class QtMessageBoxes final : public MessageBoxes {
 public:
  void ShowInformation(QWidget* parent, const QString& title, const QString& text) override;
};

}  // namespace qtx
