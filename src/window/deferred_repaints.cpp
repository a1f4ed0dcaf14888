// Holding repaints with the toolkit's own switch: while updates are off, update() does nothing.
// At the end the places of every held widget are painted in one pass of their window, so
// widgets that overlap, or lie on a transparent one, are each painted once.
#include "deferred_repaints.h"

#include <QCoreApplication>
#include <QEvent>

namespace qtx {

void DeferredRepaints::Hold(QWidget* widget) {
  if (!active_ || widget == nullptr || !widget->updatesEnabled()) return;
  widget->setUpdatesEnabled(false);
  held_.emplace_back(widget);
}

void DeferredRepaints::Update(QWidget* widget) {
  if (widget == nullptr) return;
  if (!active_) {
    widget->update();
    return;
  }
  for (const QPointer<QWidget>& pending : updates_) {
    if (pending == widget) return;
  }
  updates_.emplace_back(widget);
}

void DeferredRepaints::End() {
  active_ = false;
  QWidget* window = nullptr;
  for (const QPointer<QWidget>& widget : held_) {
    if (widget == nullptr) continue;
    widget->setUpdatesEnabled(true);
    window = widget->window();
  }
  held_.clear();
  for (const QPointer<QWidget>& widget : updates_) {
    if (widget == nullptr) continue;
    widget->update();
    window = widget->window();
  }
  updates_.clear();
  // One pass over everything now marked, rather than leaving it to whichever event processing
  // comes next.
  if (window != nullptr) QCoreApplication::sendPostedEvents(window, QEvent::UpdateRequest);
}

}  // namespace qtx
