// A clickable label that the keyboard can reach: it takes focus by Tab and draws a focus frame
// inside its edge while it has it, clear of the one-pixel border the window may give it.
#pragma once

#include <QLabel>

namespace qtx {

class FocusFrameLabel final : public QLabel {
  Q_OBJECT

 public:
  explicit FocusFrameLabel(QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace qtx
