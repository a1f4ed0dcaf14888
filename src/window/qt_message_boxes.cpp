// The real message boxes.
#include <QMessageBox>
#include <QPushButton>

#include "qt_message_boxes.h"
#include "address_dialog.h"

namespace qtx {

void QtMessageBoxes::ShowInformation(QWidget* parent, const QString& title, const QString& text) {
  QMessageBox box(QMessageBox::Information, title, text, QMessageBox::Ok, parent);
  box.setTextFormat(Qt::PlainText);
  box.exec();
}

bool QtMessageBoxes::Confirm(QWidget* parent, const QString& title, const QString& text,
                             const QString& acceptText) {
  QMessageBox box(QMessageBox::Question, title, text, QMessageBox::NoButton, parent);
  box.setTextFormat(Qt::PlainText);
  QPushButton* accept = box.addButton(acceptText, QMessageBox::AcceptRole);
  QPushButton* cancel = box.addButton(QMessageBox::Cancel);
  box.setDefaultButton(cancel);
  box.setEscapeButton(cancel);
  box.exec();
  return box.clickedButton() == accept;
}

void QtMessageBoxes::ShowAddress(QWidget* parent, const QString& title, const QString& text,
                                 const QString& address) {
  AddressDialog box(parent, title, text, address);
  box.exec();
}

void QtMessageBoxes::ShowNotice(QWidget* parent, const QString& title, const QString& text) {
  // Owned by parent until the user closes it.
  // The notices report what went wrong (a recording that stopped or could not start).
  auto* box = new QMessageBox(QMessageBox::Warning, title, text, QMessageBox::Ok, parent);
  box->setTextFormat(Qt::PlainText);
  box->setModal(false);
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->show();
}

}  // namespace qtx
