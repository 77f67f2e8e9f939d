#pragma once
// The Qt view of the main window. It holds no logic of the tool: it builds one
// widget per control of the form model at the model's place and size, mirrors
// every model change into its widget, forwards clicks to the model's handlers
// and wraps the toolkit-only parts (message box, save dialog, printer) around
// them. This folder is the only code that includes Qt.
//
// The window itself only wires its parts together: the candidate list
// (CandidateList), the chart (BenchmarkChart), the report pane
// (ReportPaneView), the save and print commands (ReportActions), the fonts,
// pictures and place on screen (WindowLook), the hand-over to the tool's code
// (RunBoundary) and the synchronous repaint (RepaintQueue). The single-line
// edits, labels and buttons it mirrors itself.
//
// Floating point: the tool's own code runs with the x87 control word 0x1332
// (exceptions unmasked); Qt does its own x87 arithmetic and expects them
// masked. Every entry into the tool (a click, the posted batch message) runs
// under 0x1332, every entry back into Qt (mirroring, repaint, dialogs) under
// the default 0x037F.
#include <QEvent>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>

#include "app/MainForm.h"
#include "app/qt/RepaintQueue.h"
#include "app/qt/RunBoundary.h"

class QFrame;
class QLineEdit;
class QResizeEvent;
class BenchmarkChart;
class CandidateList;
class ReportActions;
class ReportPaneView;

class MainWindow : public QWidget {
  Q_OBJECT

 public:
  explicit MainWindow(TMainForm& form, QWidget* parent = nullptr);
  ~MainWindow() override;

  TMainForm& Form() { return form_; }

  // Shows a failure's message; a message box by default. Without a display
  // the program replaces it (standard error, non-zero exit code).
  std::function<void(const QString& message)> ShowFailure;
  // Shows an informational message (the missing printer); a message box by default.
  std::function<void(const QString& message)> ShowMessage;

  // A piece of the tool's own code, and a command, run as a click runs them
  // (see RunBoundary).
  void RunHandler(const std::function<void()>& handler);
  void RunCommand(const std::function<void()>& handler);

  // Places the window in the middle of the desktop (see PlaceOnScreen); its
  // client size is the model's, fixed.
  void CenterOnDesktop();

  // The save and print commands, with the dialog and printer they use.
  ReportActions& Actions() { return *actions_; }

  // The widget that shows the control named `name` (the same name as object name).
  QWidget* ControlWidget(const std::string& name) const;

 protected:
  bool event(QEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  void BuildWidgets();
  void ConnectModel();
  void InstallFormHooks();
  void MirrorEdit(const TEdit& edit, QLineEdit* w);

  TMainForm& form_;
  RepaintQueue repaint_;
  RunBoundary boundary_;
  QFrame* panel_ = nullptr;
  std::unique_ptr<CandidateList> list_;
  std::unique_ptr<ReportPaneView> pane_;
  std::unique_ptr<BenchmarkChart> chart_;
  std::unique_ptr<ReportActions> actions_;
};
