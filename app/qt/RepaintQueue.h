#pragma once
// The widgets that changed since the form's last Repaint(), and that repaint
// itself: synchronous, for the tool's code asks for it in the middle of a
// command, and without running the event loop, so input given meanwhile waits.
#include <functional>
#include <map>
#include <set>

class QWidget;

class RepaintQueue {
 public:
  // Schedules `w` for the loop's next paint, as any change does, and for the
  // next RepaintNow.
  void Mark(QWidget* w);
  // `repaint` paints `w` on RepaintNow instead of QWidget::repaint (the chart
  // paints only what its new points cover).
  void SetRepaint(QWidget* w, std::function<void()> repaint);
  // Paints every marked widget now.
  void RepaintNow();

 private:
  std::set<QWidget*> dirty_;
  std::map<QWidget*, std::function<void()>> ownRepaint_;
};
