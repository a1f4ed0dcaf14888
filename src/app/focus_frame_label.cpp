// A label the keyboard can reach, with a visible focus frame.
#include "app/focus_frame_label.h"

#include <QPainter>
#include <QPen>

namespace qtx {

FocusFrameLabel::FocusFrameLabel(QWidget* parent) : QLabel(parent) {
  // Tab only: a mouse click runs the label's handling without taking the focus from a text box.
  setFocusPolicy(Qt::TabFocus);
}

void FocusFrameLabel::paintEvent(QPaintEvent* event) {
  QLabel::paintEvent(event);
  if (!hasFocus()) return;
  QPainter painter(this);
  QPen pen(palette().color(QPalette::Highlight));
  pen.setWidth(1);
  painter.setPen(pen);
  painter.drawRect(rect().adjusted(1, 1, -2, -2));
}

}  // namespace qtx
