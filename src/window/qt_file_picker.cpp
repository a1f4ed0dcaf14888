// The save dialog of the desktop.
#include <QFileDialog>

#include "file_picker.h"

namespace qtx {

void QtFilePicker::AskForFileToWrite(QWidget* parent, const QString& title,
                                     const QString& suggested, const QString& filter,
                                     Chosen chosen) {
  // Owned by parent until it closes; open() returns at once, unlike exec().
  auto* dialog = new QFileDialog(parent, title, suggested, filter);
  dialog->setAcceptMode(QFileDialog::AcceptSave);
  dialog->setFileMode(QFileDialog::AnyFile);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  QObject::connect(dialog, &QFileDialog::fileSelected, dialog,
                   [chosen = std::move(chosen)](const QString& path) {
                     if (!path.isEmpty()) chosen(path);
                   });
  dialog->open();
}

}  // namespace qtx
