// The save dialog of the desktop.
#include <QFileDialog>

#include "app/file_picker.h"

namespace qtx {

std::optional<QString> QtFilePicker::PickFileToWrite(QWidget* parent, const QString& title,
                                                     const QString& suggested,
                                                     const QString& filter) {
  const QString path = QFileDialog::getSaveFileName(parent, title, suggested, filter);
  // Cancelling makes getSaveFileName return a null string, which isEmpty() also matches; it
  // becomes nullopt, so a returned path is never empty.
  if (path.isEmpty()) return std::nullopt;
  return path;
}

}  // namespace qtx
