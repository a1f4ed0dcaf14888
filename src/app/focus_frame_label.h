// A clickable label that the keyboard can reach: it takes focus by Tab and draws a focus frame
// inside its edge while it has it, clear of the one-pixel border the window may give it.
#pragma once

#include <QLabel>
#include <QTextDocument>

namespace qtx {

class FocusFrameLabel final : public QLabel {
  Q_OBJECT

 public:
  explicit FocusFrameLabel(QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  // Where the label lays out its text: the contents less margin and, on a frame, the indent.
  QRect TextRect() const;
  // Brings the document up to the label's text, font, alignment and the width of textRect,
  // touching only what changed.
  void LayOutText(const QRect& textRect);
  void PaintText(QPainter& painter, const QRect& textRect);

  // The plain text as a focusable label lays it out, kept between paints: the label's own
  // document is rebuilt and laid out five times over at every paint after a change.
  QTextDocument document_;
  QString laidOutText_;
  bool textLaidOut_ = false;
};

}  // namespace qtx
