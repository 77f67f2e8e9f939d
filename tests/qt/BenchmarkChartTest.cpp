// The chart's repaint while a benchmark adds its points one by one.
#include <QChartView>
#include <QImage>
#include <QPaintEvent>
#include <QScreen>
#include <vector>

#include "tests/qt/ViewTest.h"

class BenchmarkChartTest : public QObject, public WindowFixture {
  Q_OBJECT

 private slots:
  void init() { MakeWindow(); }
  void cleanup() { EndWindow(); }

  // A benchmark run repaints after every point. While the axes stay, only the
  // new piece of line is painted; what the window then shows must be what a
  // full repaint of the chart shows.
  void chartRepaintedPointByPointShowsWhatAFullRepaintShows() {
    auto* view = Widget<QChartView>("Chart1");
    struct RegionProbe : QObject {
      std::vector<QRect> Painted;
      bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) Painted.push_back(static_cast<QPaintEvent*>(e)->region().boundingRect());
        return false;
      }
    } probe;
    view->viewport()->installEventFilter(&probe);
    RunTool([this] {
      form_->Series1.Clear();
      form_->Repaint();
      for (int i = 1; i <= 255; ++i) {
        form_->Series1.AddXY(i, 1000 + (i * 37) % 200 + (i % 17) * 30, "", clBlue);
        form_->Repaint();
      }
    });
    view->viewport()->removeEventFilter(&probe);
    QCOMPARE(static_cast<int>(probe.Painted.size()), 256);
    const QRect whole = view->viewport()->rect();
    int small = 0;
    for (const QRect& r : probe.Painted)
      if (r.width() * r.height() * 10 < whole.width() * whole.height()) ++small;
    QVERIFY2(small > 200, qPrintable(QString("only %1 of 256 repaints were partial").arg(small)));

    // What is on the window's backing store against a fresh full paint.
    const QPoint at = view->viewport()->mapTo(window_.get(), QPoint(0, 0));
    const QImage shown = window_->screen()
                             ->grabWindow(window_->winId(), at.x(), at.y(), whole.width(), whole.height())
                             .toImage()
                             .convertToFormat(QImage::Format_RGB32);
    const QImage full = view->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(shown.size(), full.size());
    int differing = 0;
    for (int y = 0; y < full.height(); ++y)
      for (int x = 0; x < full.width(); ++x)
        if (shown.pixel(x, y) != full.pixel(x, y)) ++differing;
    QCOMPARE(differing, 0);
  }
};

VIEW_TEST(BenchmarkChartTest)
#include "BenchmarkChartTest.moc"
