// The caption's text painted once by the label itself onto a transparent picture, then copied.
#include "scale_caption.h"

#include <QMetaObject>
#include <QPainter>

namespace qtx {

ScaleCaption::ScaleCaption(const QString& text, QWidget* parent) : QLabel(text, parent) {}

ScaleCaption::PictureKey ScaleCaption::CurrentKey() const {
  return PictureKey{text(), size(), devicePixelRatioF(), palette().cacheKey(), font(),
                    isEnabled()};
}

void ScaleCaption::paintEvent(QPaintEvent* event) {
  if (!paintingPicture && !picture.isNull() && CurrentKey() == pictureKey) {
    QPainter painter(this);
    painter.drawPixmap(0, 0, picture);
    return;
  }
  QLabel::paintEvent(event);
  // A widget cannot render itself while it is being painted: the picture is made afterwards.
  if (!paintingPicture && !pictureQueued) {
    pictureQueued = true;
    QMetaObject::invokeMethod(this, [this] { MakePicture(); }, Qt::QueuedConnection);
  }
}

void ScaleCaption::MakePicture() {
  pictureQueued = false;
  const PictureKey key = CurrentKey();
  picture = QPixmap(size() * key.pixelRatio);
  picture.setDevicePixelRatio(key.pixelRatio);
  picture.fill(Qt::transparent);
  paintingPicture = true;
  // The label's own painting, without any background: the chart shows through.
  render(&picture, QPoint(), QRegion(), QWidget::RenderFlags());
  paintingPicture = false;
  pictureKey = key;
}

}  // namespace qtx
