#pragma once
// The chart of the benchmark figures: one line series per series of the model
// (only the first is ever fed), axes whose ranges move in steps, and a repaint
// that paints only the new piece of line while the axes stay.
#include <QRect>
#include <QRegion>
#include <vector>

#include "controls/FormControls.h"

class QChart;
class QChartView;
class QLineSeries;
class QValueAxis;
class QWidget;
class RepaintQueue;

class BenchmarkChart {
 public:
  // Builds the chart on `window` at the place of `panel`, with the window's
  // font and button colour, and shows the series.
  BenchmarkChart(const TPanel& panel, std::vector<const TLineSeries*> series, QWidget& window,
                 RepaintQueue& repaint);
  BenchmarkChart(const BenchmarkChart&) = delete;
  BenchmarkChart& operator=(const BenchmarkChart&) = delete;

  // Shows the points of series `index` of the model.
  void Mirror(size_t index);

 private:
  // Sets the axes to ranges that hold every point; true when they changed.
  bool UpdateAxes();
  // The chart's viewport rectangle that covers the line from point `from` to
  // the last point of series `index`.
  QRect SegmentRect(size_t index, size_t from) const;
  // Paints what changed since the last repaint: all of the chart, or only
  // where lines were added.
  void RepaintNow();

  std::vector<const TLineSeries*> model_;
  RepaintQueue& repaint_;
  QWidget& window_;
  QChartView* chartView_ = nullptr;
  QChart* chart_ = nullptr;
  QValueAxis* axisX_ = nullptr;
  QValueAxis* axisY_ = nullptr;
  std::vector<QLineSeries*> series_;
  std::vector<size_t> seriesShown_;
  // What the next repaint must paint of the chart: all of it, or only the
  // region where lines were added since the last repaint.
  bool chartAllDirty_ = true;
  QRegion chartDirty_;
};
