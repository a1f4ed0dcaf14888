// The real message boxes of the desktop.
#pragma once

#include "config/message_boxes.h"

namespace qtx {

// Modal QMessageBoxes and the address box; the notice is a non-modal warning that deletes itself
// when closed.
class QtMessageBoxes final : public MessageBoxes {
 public:
  void ShowInformation(QWidget* parent, const QString& title, const QString& text) override;
  bool Confirm(QWidget* parent, const QString& title, const QString& text,
               const QString& acceptText) override;
  void ShowAddress(QWidget* parent, const QString& title, const QString& text,
                   const QString& address) override;
  void ShowNotice(QWidget* parent, const QString& title, const QString& text) override;
};

}  // namespace qtx
