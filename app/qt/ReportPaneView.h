#pragma once
// The report pane: the model's lines in a read-only plain-text field with its
// two tab stops, most changes shown by appending the new lines only.
#include <string>
#include <vector>

#include "controls/FormControls.h"

class QPlainTextEdit;
class QTextDocument;
class QWidget;
class RepaintQueue;

class ReportPaneView {
 public:
  // Builds the pane on `window` at the model's place and shows the model.
  ReportPaneView(const TReportPane& model, QWidget& window, RepaintQueue& repaint);
  ReportPaneView(const ReportPaneView&) = delete;
  ReportPaneView& operator=(const ReportPaneView&) = delete;

  // Shows the model's tab stops and lines.
  void Mirror();
  // Gives `document` the pane's font and tab stops, so that a printout lays
  // the lines out as the pane does.
  void FormatLikePane(QTextDocument& document) const;

 private:
  const TReportPane& model_;
  RepaintQueue& repaint_;
  QPlainTextEdit* pane_ = nullptr;
  std::vector<std::string> paneShown_;
  std::vector<int> tabStopsShown_;
};
