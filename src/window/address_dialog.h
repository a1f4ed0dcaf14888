// The box that gives the user an address no browser could open: the reason, the whole address
// (wrapped anywhere, never cut off) to select, and a Copy button.
#pragma once

#include <QDialog>

class QPlainTextEdit;
class QPushButton;

namespace qtx {

class AddressDialog final : public QDialog {
  Q_OBJECT

 public:
  AddressDialog(QWidget* parent, const QString& title, const QString& text,
                const QString& address);

  QPlainTextEdit* AddressField() const { return address_; }
  QPushButton* CopyButton() const { return copy_; }

 private:
  QPlainTextEdit* address_ = nullptr;
  QPushButton* copy_ = nullptr;
};

}  // namespace qtx
