// Asking the user for a file to write, the one file dialog of the program.
#pragma once

#include <QString>
#include <functional>

class QWidget;

namespace qtx {

class FilePicker {
 public:
  using Chosen = std::function<void(const QString& path)>;
  virtual ~FilePicker() = default;
  // Offers a save dialog over parent starting at suggested and returns at once, so the poll loop
  // goes on while the user looks for a place; chosen runs with the path the user accepts, and
  // not at all when the user cancels.
  virtual void AskForFileToWrite(QWidget* parent, const QString& title, const QString& suggested,
                                 const QString& filter, Chosen chosen) = 0;
};

// The real dialog: a window-modal QFileDialog that deletes itself when it closes.
class QtFilePicker final : public FilePicker {
 public:
  void AskForFileToWrite(QWidget* parent, const QString& title, const QString& suggested,
                         const QString& filter, Chosen chosen) override;
};

}  // namespace qtx
