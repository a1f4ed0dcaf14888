// Asking the user for a file to write, the one file dialog of the program.
#pragma once

#include <QString>
#include <optional>

class QWidget;

namespace qtx {

class FilePicker {
 public:
  virtual ~FilePicker() = default;
  // Shows a save dialog over parent starting at suggested; the chosen path, or nothing when the
  // user cancelled.
  virtual std::optional<QString> PickFileToWrite(QWidget* parent, const QString& title,
                                                 const QString& suggested,
                                                 const QString& filter) = 0;
};

// The real dialog, QFileDialog.
class QtFilePicker final : public FilePicker {
 public:
  std::optional<QString> PickFileToWrite(QWidget* parent, const QString& title,
                                         const QString& suggested, const QString& filter) override;
};

}  // namespace qtx
