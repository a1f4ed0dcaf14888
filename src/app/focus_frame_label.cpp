// A label the keyboard can reach, with a visible focus frame.
#include "app/focus_frame_label.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPen>
#include <QRegion>

namespace qtx {

FocusFrameLabel::FocusFrameLabel(QWidget* parent) : QLabel(parent) {
  // Tab only: a mouse click runs the label's handling without taking the focus from a text box.
  setFocusPolicy(Qt::TabFocus);
}

void FocusFrameLabel::paintEvent(QPaintEvent* event) {
  QLabel::paintEvent(event);
  if (hasFocus()) {
    QPainter painter(this);
    QPen pen(palette().color(QPalette::Highlight));
    pen.setWidth(1);
    painter.setPen(pen);
    painter.drawRect(rect().adjusted(1, 1, -2, -2));
  }
  // A label that takes focus lays a new text out into a document while it paints, and the
  // document asks for a repaint from inside the paint, which the toolkit queues. Once the whole
  // label is painted from the laid-out text, that queued repaint, and any queued before, would
  // paint the same picture again.
  if ((QRegion(rect()) - event->region()).isEmpty()) {
    QCoreApplication::removePostedEvents(this, QEvent::UpdateLater);
  }
}

}  // namespace qtx
