// Watching what the window looks like each time it lets pending events run mid-message.
#pragma once

#include <QMetaObject>
#include <QObject>
#include <functional>

namespace qtx::testing {

// Queues probe so that it runs once in each of the next `passes` event-processing passes: each
// run queues the next, which a pass started before it was queued does not reach.
inline void ProbeEachPass(QObject* context, int passes, std::function<void()> probe) {
  if (passes <= 0) return;
  QMetaObject::invokeMethod(
      context,
      [context, passes, probe] {
        probe();
        ProbeEachPass(context, passes - 1, probe);
      },
      Qt::QueuedConnection);
}

}  // namespace qtx::testing
