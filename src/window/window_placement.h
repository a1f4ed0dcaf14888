// Where the window goes on the screen: centred with its frame, title bar included.
#pragma once

#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>

namespace qtx {

// The top-left corner of the frame (what moving a top-level window positions) that centres the
// whole frame, client area plus the window system's margins, in the available area.
inline QPoint CentredFrameTopLeft(const QRect& available, const QSize& clientSize,
                                  const QMargins& frame) {
  const int frameWidth = clientSize.width() + frame.left() + frame.right();
  const int frameHeight = clientSize.height() + frame.top() + frame.bottom();
  return {available.x() + (available.width() - frameWidth) / 2,
          available.y() + (available.height() - frameHeight) / 2};
}

}  // namespace qtx
