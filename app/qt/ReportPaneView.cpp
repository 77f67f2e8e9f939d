/*
 * Shows the report model's lines in a read-only text widget and keeps it in step with the model.
 * Mirror compares the model with what it last showed, kept in tabStopsShown_ and paneShown_, and
 * changes only what differs; FormatLikePane gives the same font and tab stops to another document,
 * such as the one for printing.
 */
#include "app/qt/ReportPaneView.h"

#include <QList>
#include <QPalette>
#include <QPlainTextEdit>
#include <QStringList>
#include <QTextDocument>
#include <QTextOption>
#include <algorithm>

#include "app/qt/ModelValues.h"
#include "app/qt/RepaintQueue.h"
#include "app/qt/ToolkitScope.h"
#include "app/qt/WindowLook.h"

ReportPaneView::ReportPaneView(const TReportPane& model, QWidget& window, RepaintQueue& repaint)
    : model_(model), repaint_(repaint) {
  pane_ = new QPlainTextEdit(&window);
  PlaceAsControl(pane_, model_);
  pane_->setReadOnly(true);
  pane_->setLineWrapMode(QPlainTextEdit::NoWrap);
  pane_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  pane_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  pane_->setFocusPolicy(Qt::ClickFocus);  // not in the tab order
  pane_->setFont(WindowLook::PaneFont());
  pane_->document()->setDefaultFont(pane_->font());
  {
    QPalette p = pane_->palette();
    p.setColor(QPalette::Base, p.color(QPalette::ToolTipBase));
    p.setColor(QPalette::Text, p.color(QPalette::ToolTipText));
    pane_->setPalette(p);
  }
  Mirror();
}

void ReportPaneView::Mirror() {
  ToolkitScope scope;
  const TReportPane& model = model_;
  if (model.TabStops() != tabStopsShown_) {
    // Tab stops are given in points.
    QTextOption option = pane_->document()->defaultTextOption();
    QList<QTextOption::Tab> tabs;
    // At 96 dots per inch a point is 1.333 pixels, so a stop at 36 points lands at pixel 48.
    const qreal pixelsPerPoint = pane_->logicalDpiX() / 72.0;
    for (int points : model.TabStops()) tabs.append(QTextOption::Tab(points * pixelsPerPoint, QTextOption::LeftTab));
    option.setTabs(tabs);
    pane_->document()->setDefaultTextOption(option);
    tabStopsShown_ = model.TabStops();
  }
  const auto& lines = model.Lines();
  // Most changes append a line: add only those, rewrite the rest.
  const bool appended = lines.size() >= paneShown_.size() && std::equal(paneShown_.begin(), paneShown_.end(), lines.begin());
  // With "a", "b" shown, the lines "a", "b", "c" append "c", while "a", "x" rewrite the pane. A
  // pane without shown lines is filled by the second branch; with nothing new, neither changes the
  // text.
  if (appended && !paneShown_.empty()) {
    for (size_t i = paneShown_.size(); i < lines.size(); ++i) pane_->appendPlainText(FromModelText(lines[i]));
  } else if (!appended || lines.size() != paneShown_.size()) {
    QStringList all;
    for (const auto& line : lines) all << FromModelText(line);
    pane_->setPlainText(all.join(QLatin1Char('\n')));
  }
  // The next comparison depends on this copy matching the widget's text.
  paneShown_ = lines;
  repaint_.Mark(pane_);
}

void ReportPaneView::FormatLikePane(QTextDocument& document) const {
  document.setDefaultFont(pane_->font());
  document.setDefaultTextOption(pane_->document()->defaultTextOption());
}
