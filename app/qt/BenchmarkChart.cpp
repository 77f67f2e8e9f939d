#include "app/qt/BenchmarkChart.h"

#include <QChart>
#include <QChartView>
#include <QFrame>
#include <QLegend>
#include <QLineSeries>
#include <QList>
#include <QMargins>
#include <QPalette>
#include <QPen>
#include <QValueAxis>
#include <QWidget>
#include <algorithm>
#include <cmath>

#include "app/qt/ModelValues.h"
#include "app/qt/RepaintQueue.h"
#include "app/qt/ToolkitScope.h"

BenchmarkChart::BenchmarkChart(const TPanel& panel, std::vector<const TLineSeries*> series, QWidget& window,
                               RepaintQueue& repaint)
    : model_(std::move(series)), repaint_(repaint), window_(window) {
  // The chart: no title, no legend, white back wall, y from 0, red line
  // series without markers, each line drawn in its points' colour.
  chart_ = new QChart();
  chart_->legend()->hide();
  chart_->setTitle(QString());
  chart_->setBackgroundRoundness(0);
  chart_->setBackgroundBrush(window_.palette().color(QPalette::Button));
  chart_->setPlotAreaBackgroundBrush(Qt::white);
  chart_->setPlotAreaBackgroundVisible(true);
  chart_->setMargins(QMargins(4, 4, 4, 4));
  chart_->setAnimationOptions(QChart::NoAnimation);
  axisX_ = new QValueAxis(chart_);
  axisY_ = new QValueAxis(chart_);
  for (QValueAxis* a : {axisX_, axisY_}) {
    a->setLabelsFont(window_.font());
    a->setLabelFormat(QStringLiteral("%.0f"));
  }
  chart_->addAxis(axisX_, Qt::AlignBottom);
  chart_->addAxis(axisY_, Qt::AlignLeft);
  for (const TLineSeries* s : model_) {
    auto* line = new QLineSeries(chart_);
    line->setObjectName(QString::fromStdString(s->Name));
    line->setColor(ToQColor(clRed, window_.palette()));
    line->setPointsVisible(false);
    chart_->addSeries(line);
    line->attachAxis(axisX_);
    line->attachAxis(axisY_);
    series_.push_back(line);
    seriesShown_.push_back(0);
  }
  chartView_ = new QChartView(chart_, &window);
  PlaceAsControl(chartView_, panel);
  chartView_->setFrameShape(QFrame::NoFrame);
  chartView_->setFocusPolicy(Qt::NoFocus);
  repaint_.SetRepaint(chartView_, [this] { RepaintNow(); });
  for (size_t i = 0; i < model_.size(); ++i) Mirror(i);
}

void BenchmarkChart::RepaintNow() {
  if (chartAllDirty_)
    chartView_->viewport()->repaint();
  else
    chartView_->viewport()->repaint(chartDirty_);
  chartAllDirty_ = false;
  chartDirty_ = QRegion();
}

void BenchmarkChart::Mirror(size_t index) {
  ToolkitScope scope;
  const TLineSeries& model = *model_[index];
  QLineSeries* series = series_[index];
  const auto& points = model.Points();
  bool redraw = false;
  size_t firstNew = points.size();
  if (points.size() < seriesShown_[index]) {
    series->clear();
    seriesShown_[index] = 0;
    redraw = true;
  }
  if (points.size() > seriesShown_[index]) {
    firstNew = seriesShown_[index];
    QList<QPointF> added;
    for (size_t i = firstNew; i < points.size(); ++i) added.append(QPointF(points[i].X, points[i].Y));
    series->append(added);
    seriesShown_[index] = points.size();
  }
  // The series' own colour is red; a line is drawn in its points' colour.
  const QColor colour =
      points.empty() ? ToQColor(clRed, window_.palette()) : ToQColor(points.back().Color, window_.palette());
  if (series->color() != colour) {
    series->setColor(colour);
    redraw = true;
  }
  if (UpdateAxes()) redraw = true;
  // The benchmark adds one point and repaints, 255 times a run: as long as the
  // axes stay, only the new piece of line needs painting.
  if (redraw)
    chartAllDirty_ = true;
  else if (firstNew < points.size())
    chartDirty_ += SegmentRect(index, firstNew == 0 ? 0 : firstNew - 1);
  repaint_.Mark(chartView_);
}

QRect BenchmarkChart::SegmentRect(size_t index, size_t from) const {
  const QList<QPointF> points = series_[index]->points();
  double left = 0, top = 0, right = 0, bottom = 0;
  for (qsizetype i = static_cast<qsizetype>(from); i < points.size(); ++i) {
    const QPointF at = chartView_->mapFromScene(chart_->mapToPosition(points[i], series_[index]));
    const bool first = i == static_cast<qsizetype>(from);
    left = first ? at.x() : std::min(left, at.x());
    right = first ? at.x() : std::max(right, at.x());
    top = first ? at.y() : std::min(top, at.y());
    bottom = first ? at.y() : std::max(bottom, at.y());
  }
  // Room for the pen's width, its joins and its antialiased edge.
  const int pen = static_cast<int>(std::ceil(series_[index]->pen().widthF())) + 2;
  return QRect(QPoint(static_cast<int>(std::floor(left)) - pen, static_cast<int>(std::floor(top)) - pen),
               QPoint(static_cast<int>(std::ceil(right)) + pen, static_cast<int>(std::ceil(bottom)) + pen));
}

// Ranges that change rarely while a run adds points: the horizontal axis ends
// at the next multiple of 50, the vertical one at the next 1, 2 or 5 times a
// power of ten, so a repaint seldom has to redraw the whole chart.
bool BenchmarkChart::UpdateAxes() {
  bool any = false;
  double minX = 0, maxX = 0, maxY = 0;
  for (const TLineSeries* s : model_) {
    for (const auto& p : s->Points()) {
      if (!any) {
        minX = maxX = p.X;
        maxY = p.Y;
        any = true;
      }
      minX = std::min(minX, p.X);
      maxX = std::max(maxX, p.X);
      maxY = std::max(maxY, p.Y);
    }
  }
  // The vertical axis starts at 0 whatever the values; the rest follows them.
  // Whole-number labels: an empty chart gets a range they can show.
  if (!any || maxX <= minX) maxX = minX + 10;
  if (maxY <= 0) maxY = 10;
  const double topX = minX + std::ceil((maxX - minX) / 50) * 50;
  // 1, 2 or 5 times a power of ten: a run whose figures grow with the string
  // length changes the vertical range a few times, not at every few points.
  const double decade = std::pow(10.0, std::floor(std::log10(maxY)));
  const double topY = maxY <= decade ? decade : maxY <= 2 * decade ? 2 * decade : maxY <= 5 * decade ? 5 * decade : 10 * decade;
  if (axisX_->min() == minX && axisX_->max() == topX && axisY_->min() == 0 && axisY_->max() == topY) return false;
  axisX_->setRange(minX, topX);
  axisY_->setRange(0, topY);
  return true;
}
