// The real information box of the desktop.
#pragma once

#include "config/message_boxes.h"

namespace qtx {

// A modal QMessageBox; the notice is a non-modal one that deletes itself when closed.
class QtMessageBoxes final : public MessageBoxes {
 public:
  void ShowInformation(QWidget* parent, const QString& title, const QString& text) override;
  void ShowNotice(QWidget* parent, const QString& title, const QString& text) override;
};

}  // namespace qtx
