// A label the keyboard can reach, with a visible focus frame. Its plain text is painted the way a
// label that takes focus paints it (through a text document: lines of the label's width, one under
// the other from the top), but from one text layout kept between paints and laid out again only
// when the text, font, alignment or width change.
#include "focus_frame_label.h"

#include <QPaintEvent>
#include <QPainter>
#include <QPen>
#include <QStyle>
#include <QStyleOption>
#include <QTextOption>

namespace qtx {

FocusFrameLabel::FocusFrameLabel(QWidget* parent) : QLabel(parent) {
  // Tab only: a mouse click runs the label's handling without taking the focus from a text box.
  setFocusPolicy(Qt::TabFocus);
  layout_.setCacheEnabled(true);
}

QRect FocusFrameLabel::TextRect() const {
  QRect rect = contentsRect();
  rect.adjust(margin(), margin(), -margin(), -margin());
  // Only left-to-right text is painted here (see paintEvent).
  const Qt::Alignment align = QStyle::visualAlignment(Qt::LeftToRight, alignment());
  int indentation = indent();
  // No indent given but a frame drawn: the text keeps half an x clear of it.
  if (indentation < 0 && frameWidth() != 0) {
    indentation = fontMetrics().horizontalAdvance(u'x') / 2 - margin();
  }
  if (indentation > 0) {
    if (align & Qt::AlignLeft) rect.setLeft(rect.left() + indentation);
    if (align & Qt::AlignRight) rect.setRight(rect.right() - indentation);
    if (align & Qt::AlignTop) rect.setTop(rect.top() + indentation);
    if (align & Qt::AlignBottom) rect.setBottom(rect.bottom() - indentation);
  }
  return rect;
}

void FocusFrameLabel::LayOutText(const QRect& textRect) {
  QTextOption option(alignment());
  option.setTextDirection(Qt::LeftToRight);
  option.setWrapMode(wordWrap() ? QTextOption::WordWrap : QTextOption::ManualWrap);
  const qreal width = textRect.width();
  const QTextOption& laidOut = layout_.textOption();
  if (textLaidOut_ && layout_.text() == text() && layout_.font() == font() &&
      laidOut.alignment() == option.alignment() && laidOut.wrapMode() == option.wrapMode() &&
      laidOutWidth_ == width) {
    return;
  }
  layout_.setText(text());
  layout_.setFont(font());
  layout_.setTextOption(option);
  layout_.beginLayout();
  qreal y = 0;
  for (QTextLine line = layout_.createLine(); line.isValid(); line = layout_.createLine()) {
    line.setLineWidth(width);
    line.setPosition(QPointF(0, y));
    y += line.height();
  }
  layout_.endLayout();
  textHeight_ = y;
  laidOutWidth_ = width;
  textLaidOut_ = true;
}

void FocusFrameLabel::PaintText(QPainter& painter, const QRect& textRect) {
  LayOutText(textRect);
  qreal top = 0;
  if (alignment() & Qt::AlignVCenter) {
    top = qMax((textRect.height() - textHeight_) / 2, qreal(0));
  } else if (alignment() & Qt::AlignBottom) {
    top = qMax(textRect.height() - textHeight_, qreal(0));
  }
  const QRect area =
      QRectF(textRect.x(), top + textRect.y(), textRect.width(), textRect.height())
          .toAlignedRect();

  QStyleOption option;
  option.initFrom(this);
  QColor colour = option.palette.color(QPalette::Text);
  if (foregroundRole() != QPalette::Text && isEnabled()) {
    colour = option.palette.color(foregroundRole());
  }
  painter.save();
  painter.translate(area.topLeft());
  painter.setClipRect(area.translated(-area.x(), -area.y()));
  painter.setPen(colour);
  layout_.draw(&painter, QPointF(0, 0));
  painter.restore();
}

void FocusFrameLabel::paintEvent(QPaintEvent* event) {
  // Anything but a plain left-to-right text without a buddy is the label's own to paint.
  if (textFormat() != Qt::PlainText || buddy() != nullptr || !pixmap().isNull() ||
      text().isRightToLeft()) {
    QLabel::paintEvent(event);
  } else {
    QPainter painter(this);
    drawFrame(&painter);
    PaintText(painter, TextRect());
  }
  if (!hasFocus()) return;
  QPainter painter(this);
  QPen pen(palette().color(QPalette::Highlight));
  pen.setWidth(1);
  painter.setPen(pen);
  painter.drawRect(rect().adjusted(1, 1, -2, -2));
}

}  // namespace qtx
