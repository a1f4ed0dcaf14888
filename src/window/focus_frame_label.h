// A clickable label that the keyboard can reach: it takes focus by Tab and draws a focus frame
// inside its edge while it has it, clear of the one-pixel border the window may give it.
#pragma once

#include <QLabel>
#include <QTextLayout>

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
  // Lays the text out again for the width of textRect when the text, font, alignment, wrapping
  // or width changed since the last paint.
  void LayOutText(const QRect& textRect);
  void PaintText(QPainter& painter, const QRect& textRect);

  // The plain text laid out as a focusable label's document lays it out, kept between paints:
  // the label's own document is rebuilt and laid out five times over at every paint, and even a
  // kept document costs a third more than the layout alone.
  QTextLayout layout_;
  qreal laidOutWidth_ = -1;
  qreal textHeight_ = 0;
  bool textLaidOut_ = false;
};

}  // namespace qtx
