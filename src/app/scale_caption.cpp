// The caption's text painted once by the label itself onto a transparent picture, then copied.
#include "app/scale_caption.h"

#include <QPainter>

namespace qtx {

ScaleCaption::ScaleCaption(const QString& text, QWidget* parent) : QLabel(text, parent) {}

ScaleCaption::PictureKey ScaleCaption::CurrentKey() const {
  return PictureKey{text(), size(), devicePixelRatioF(), palette().cacheKey(), font(),
                    isEnabled()};
}

void ScaleCaption::paintEvent(QPaintEvent* event) {
  if (paintingPicture) {
    QLabel::paintEvent(event);
    return;
  }
  const PictureKey key = CurrentKey();
  if (picture.isNull() || !(key == pictureKey)) {
    picture = QPixmap(size() * key.pixelRatio);
    picture.setDevicePixelRatio(key.pixelRatio);
    picture.fill(Qt::transparent);
    paintingPicture = true;
    // The label's own painting, without any background: the chart shows through.
    render(&picture, QPoint(), QRegion(), QWidget::RenderFlags());
    paintingPicture = false;
    pictureKey = key;
  }
  QPainter painter(this);
  painter.drawPixmap(0, 0, picture);
}

}  // namespace qtx
