#include "app/qt/RepaintQueue.h"

#include <QWidget>

#include "app/qt/ToolkitScope.h"

void RepaintQueue::Mark(QWidget* w) {
  w->update();
  dirty_.insert(w);
}

void RepaintQueue::SetRepaint(QWidget* w, std::function<void()> repaint) { ownRepaint_[w] = std::move(repaint); }

void RepaintQueue::RepaintNow() {
  ToolkitScope scope;
  // repaint() does not run the event loop, so input given meanwhile waits.
  for (QWidget* w : dirty_) {
    const auto own = ownRepaint_.find(w);
    if (own != ownRepaint_.end())
      own->second();
    else
      w->repaint();
  }
  dirty_.clear();
}
