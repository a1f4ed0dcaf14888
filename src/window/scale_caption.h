// A scale caption of the satellite chart: a label that keeps its painted text in a picture, so
// the chart's repaints, which repaint the captions lying on it, do not lay the text out again.
#pragma once

#include <QFont>
#include <QLabel>
#include <QPixmap>

namespace qtx {

class ScaleCaption final : public QLabel {
  Q_OBJECT

 public:
  ScaleCaption(const QString& text, QWidget* parent);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  // What the picture was painted for; any change paints it again.
  struct PictureKey {
    QString text;
    QSize size;
    qreal pixelRatio = 0;
    qint64 palette = 0;
    QFont font;
    bool enabled = false;
    bool operator==(const PictureKey&) const = default;
  };
  PictureKey CurrentKey() const;
  void MakePicture();

  QPixmap picture;
  PictureKey pictureKey;
  bool paintingPicture = false;
  bool pictureQueued = false;
};

}  // namespace qtx
