#pragma once
// The two tool-bar commands: saving the report pane to a file the user picks
// in the save dialog, and printing it on the default printer. The form model
// gives the content (SaveReportTo, PrintText); this puts the dialogs, the
// printer and their messages around it.
#include <QPrinterInfo>
#include <QString>
#include <QStringList>
#include <functional>

class QFileDialog;
class QPrinter;
class QWidget;
class ReportPaneView;
class RunBoundary;
class TMainForm;

// The filter of the save dialog, in the window library's "description|pattern"
// form, and the Qt name filters it becomes. The dialog matches names without
// regard to case, as the other platform does, so "*.TXT" also lists "a.txt".
constexpr const char* SaveDialogFilter = "Text files (*.txt)|*.TXT";
QStringList NameFiltersFromPairs(const QString& pairs);
// Wide enough that the proposed report names are readable in the file list.
constexpr int SaveDialogWidth = 960;
constexpr int SaveDialogHeight = 540;

class ReportActions {
 public:
  using MessageDisplay = std::function<void(const QString& message)>;
  // The dialogs open over `window`; `showFailure` and `showMessage` are the
  // window's displays, read when a message is due (either may be empty).
  ReportActions(TMainForm& form, QWidget& window, RunBoundary& boundary, const ReportPaneView& pane,
                const MessageDisplay& showFailure, const MessageDisplay& showMessage);
  ReportActions(const ReportActions&) = delete;
  ReportActions& operator=(const ReportActions&) = delete;

  // Runs the save dialog; true when the user confirmed. The default runs it modally.
  std::function<bool(QFileDialog& dialog)> ExecSaveDialog;
  // The printer the report goes to; a null printer means the system has none.
  std::function<QPrinterInfo()> DefaultPrinter;

  // The two tool-bar commands with their dialogs.
  void SaveReport();
  void PrintReport();
  // The print job itself, on a printer already chosen: the pane's text under
  // the job title "CharPos Report".
  void PrintReportOn(QPrinter& printer);

 private:
  TMainForm& form_;
  QWidget& window_;
  RunBoundary& boundary_;
  const ReportPaneView& pane_;
  const MessageDisplay& showFailure_;
  const MessageDisplay& showMessage_;
};
