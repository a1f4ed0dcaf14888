// Repaints held back to the end of a poll tick: a widget changed while the tick handles its read
// is painted once, in the tick's last event processing, however often the handling changed it
// and processed events in between. Paints the window system asks for still happen at once.
#pragma once

#include <QPointer>
#include <QWidget>
#include <vector>

namespace qtx {

class DeferredRepaints {
 public:
  // From here on, Hold takes effect.
  void Begin() { active_ = true; }
  // Holds the repaints of widget, a widget without children, until End, when one repaint is
  // asked for. Outside Begin and End it does nothing, so the widget repaints as it always does.
  void Hold(QWidget* widget);
  // widget->update(), at End when held. Its children are not marked separately, so a widget with
  // transparent children is painted in one pass.
  void Update(QWidget* widget);
  // Lets every held widget repaint, once.
  void End();

  bool Active() const { return active_; }

 private:
  bool active_ = false;
  std::vector<QPointer<QWidget>> held_;
  std::vector<QPointer<QWidget>> updates_;
};

}  // namespace qtx
