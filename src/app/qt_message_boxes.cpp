// The real information box.
#include <QMessageBox>

#include "app/qt_message_boxes.h"

namespace qtx {

void QtMessageBoxes::ShowInformation(QWidget* parent, const QString& title, const QString& text) {
  QMessageBox box(QMessageBox::Information, title, text, QMessageBox::Ok, parent);
  // Without this, Qt's automatic detection could render text that looks like markup as rich text.
  box.setTextFormat(Qt::PlainText);
  box.exec();
}

}  // namespace qtx
