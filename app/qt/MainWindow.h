#pragma once
// The Qt view of the main window. It holds no logic of the tool: it builds one
// widget per control of the form model at the model's place and size, mirrors
// every model change into its widget, forwards clicks to the model's handlers
// and wraps the toolkit-only parts (message box, save dialog, printer) around
// them. This folder is the only code that includes Qt.
//
// Floating point: the tool's own code runs with the x87 control word 0x1332
// (exceptions unmasked); Qt does its own x87 arithmetic and expects them
// masked. Every entry into the tool (a click, the posted batch message) runs
// under 0x1332, every entry back into Qt (mirroring, repaint, dialogs) under
// the default 0x037F.
#include <QEvent>
#include <QFont>
#include <QPoint>
#include <QRect>
#include <QRegion>
#include <QSize>
#include <QPrinterInfo>
#include <QString>
#include <QStringList>
#include <QWidget>

class QScrollArea;
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "app/MainForm.h"

class QButtonGroup;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QToolButton;
class QFrame;
class QFileDialog;
class QPrinter;
class QChart;
class QChartView;
class QLineSeries;
class QValueAxis;

// The filter of the save dialog, in the window library's "description|pattern"
// form, and the Qt name filters it becomes. The dialog matches names without
// regard to case, as the other platform does, so "*.TXT" also lists "a.txt".
constexpr const char* SaveDialogFilter = "Text files (*.txt)|*.TXT";
QStringList NameFiltersFromPairs(const QString& pairs);
// Wide enough that the proposed report names are readable in the file list.
constexpr int SaveDialogWidth = 960;
constexpr int SaveDialogHeight = 540;

// Where a window whose frame has the size `frame` goes on a screen whose free
// area is `available`: in the middle, but never with its top-left corner (the
// title bar and the tool bar) beyond the left or top edge when the screen is
// smaller than the window.
QPoint PlaceOnScreen(const QRect& available, const QSize& frame);

// The largest font, preferring `preferred` at `pixels`, then `fallback` at
// `pixels` and smaller sizes, in which every text is at most `width` pixels wide.
QFont FontThatFits(const QStringList& texts, int width, const QFont& preferred, const QFont& fallback);

// Texts of the model are 8-bit; they are shown byte for byte.
QString FromModelText(const std::string& text);
std::string ToModelText(const QString& text);

class MainWindow : public QWidget {
  Q_OBJECT

 public:
  explicit MainWindow(TMainForm& form, QWidget* parent = nullptr);
  ~MainWindow() override;

  TMainForm& Form() { return form_; }

  // Runs a piece of the tool's own code as a click would: under the tool's
  // control word, and a failure it does not catch goes to ShowFailure.
  void RunHandler(const std::function<void()>& handler);
  // The same for a command (a button, a list click, the unattended run, the
  // writing of a saved report): the wait cursor shows until it returns, since
  // the window takes in no input meanwhile. It is gone before a failure is shown.
  void RunCommand(const std::function<void()>& handler);

  // Shows a failure's message; a message box by default. Without a display
  // the program replaces it (standard error, non-zero exit code).
  std::function<void(const QString& message)> ShowFailure;
  // Shows an informational message (the missing printer); a message box by default.
  std::function<void(const QString& message)> ShowMessage;
  // Runs the save dialog; true when the user confirmed. The default runs it modally.
  std::function<bool(QFileDialog& dialog)> ExecSaveDialog;
  // The printer the report goes to; a null printer means the system has none.
  std::function<QPrinterInfo()> DefaultPrinter;

  // Places the window in the middle of the desktop (see PlaceOnScreen); its
  // client size is the model's, fixed.
  void CenterOnDesktop();

  // The two tool-bar commands with their dialogs.
  void SaveReport();
  void PrintReport();
  // The print job itself, on a printer already chosen: the pane's text under
  // the job title "CharPos Report".
  void PrintReportOn(QPrinter& printer);

  // The widget that shows the control named `name` (the same name as object name).
  QWidget* ControlWidget(const std::string& name) const;

  static QEvent::Type PostedMessageEventType();

 protected:
  bool event(QEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  // Runs the tool's code under its control word; false with the message of a
  // failure it did not catch.
  bool RunTool(const std::function<void()>& handler, QString& failure);
  void ShowFailureMessage(const QString& failure);
  void BuildWidgets();
  void ConnectModel();
  void InstallFormHooks();
  void MarkDirty(QWidget* w);
  void RepaintNow();

  void MirrorEdit(const TEdit& edit, QLineEdit* w);
  void MirrorRadioGroup();
  void MirrorReportPane();
  void MirrorSeries(int index);
  // Sets the axes to ranges that hold every point; true when they changed.
  bool UpdateAxes();
  // The chart's viewport rectangle that covers the line from point `from` to
  // the last point of series `index`.
  QRect SegmentRect(int index, size_t from) const;

  TMainForm& form_;

  QFrame* panel_ = nullptr;
  QGroupBox* radioGroup_ = nullptr;
  QButtonGroup* radioButtons_ = nullptr;
  std::vector<QRadioButton*> radioItems_;
  // Holds the items when there are more than the group's rows fit (a user's
  // own candidates after the eighty); null otherwise.
  QScrollArea* radioScroll_ = nullptr;
  QPlainTextEdit* pane_ = nullptr;
  QChartView* chartView_ = nullptr;
  QChart* chart_ = nullptr;
  QValueAxis* axisX_ = nullptr;
  QValueAxis* axisY_ = nullptr;
  std::vector<QLineSeries*> series_;
  std::vector<size_t> seriesShown_;
  std::vector<std::string> paneShown_;
  std::vector<int> tabStopsShown_;
  std::set<QWidget*> dirty_;
  // What the next repaint must paint of the chart: all of it, or only the
  // region where lines were added since the last repaint.
  bool chartAllDirty_ = true;
  QRegion chartDirty_;
};
