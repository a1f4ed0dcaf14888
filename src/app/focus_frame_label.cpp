// A label the keyboard can reach, with a visible focus frame. Its plain text is painted the way a
// label that takes focus paints it, through a text document with the same settings, but from a
// document kept between paints and laid out again only when the text, font or geometry change.
#include "app/focus_frame_label.h"

#include <QAbstractTextDocumentLayout>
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
  document_.setUndoRedoEnabled(false);
  // The text starts at the label's edge; a new text keeps this, where a frame format would not.
  document_.setDocumentMargin(0);
}

QRect FocusFrameLabel::TextRect() const {
  QRect rect = contentsRect();
  rect.adjust(margin(), margin(), -margin(), -margin());
  const Qt::Alignment align = QStyle::visualAlignment(
      document_.defaultTextOption().textDirection(), alignment());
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
  if (document_.defaultFont() != font()) document_.setDefaultFont(font());
  QTextOption option = document_.defaultTextOption();
  option.setAlignment(alignment());
  option.setWrapMode(wordWrap() ? QTextOption::WordWrap : QTextOption::ManualWrap);
  if (option.alignment() != document_.defaultTextOption().alignment() ||
      option.wrapMode() != document_.defaultTextOption().wrapMode()) {
    document_.setDefaultTextOption(option);
  }
  if (document_.textWidth() != textRect.width()) document_.setTextWidth(textRect.width());
  if (!textLaidOut_ || laidOutText_ != text()) {
    document_.setPlainText(text());
    laidOutText_ = text();
    textLaidOut_ = true;
  }
}

void FocusFrameLabel::PaintText(QPainter& painter, const QRect& textRect) {
  LayOutText(textRect);
  const qreal textHeight = document_.documentLayout()->documentSize().height();
  qreal top = 0;
  if (alignment() & Qt::AlignVCenter) {
    top = qMax((textRect.height() - textHeight) / 2, qreal(0));
  } else if (alignment() & Qt::AlignBottom) {
    top = qMax(textRect.height() - textHeight, qreal(0));
  }
  const QRect area =
      QRectF(textRect.x(), top + textRect.y(), textRect.width(), textRect.height())
          .toAlignedRect();

  QStyleOption option;
  option.initFrom(this);
  QAbstractTextDocumentLayout::PaintContext context;
  context.palette = option.palette;
  if (foregroundRole() != QPalette::Text && isEnabled()) {
    context.palette.setColor(QPalette::Text, context.palette.color(foregroundRole()));
  }
  painter.save();
  painter.translate(area.topLeft());
  painter.setClipRect(area.translated(-area.x(), -area.y()));
  document_.documentLayout()->draw(&painter, context);
  painter.restore();
}

void FocusFrameLabel::paintEvent(QPaintEvent* event) {
  // Anything but a plain text without a buddy is the label's own to paint.
  if (textFormat() != Qt::PlainText || buddy() != nullptr || !pixmap().isNull()) {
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
