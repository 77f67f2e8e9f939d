// The window as a whole on the offscreen platform: its size and caption, every
// control at the model's place with its caption, the created state, the
// model's changes mirrored into the widgets, the Close button, and commands
// on rows that run in a runner process.
#include <QAbstractButton>
#include <QChart>
#include <QChartView>
#include <QGroupBox>
#include <QLabel>
#include <QLegend>
#include <QLineEdit>
#include <QLineSeries>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTextOption>
#include <QValueAxis>
#include <algorithm>

#include "app/qt/ModelValues.h"
#include "candidates/CandidateRegistry.h"
#include "platform/ProgramPath.h"
#include "runner/RunnerProcess.h"
#include "runner/RunnerRows.h"
#include "tests/qt/ViewTest.h"

// The rows of one test candidate file, loaded into runner processes for one
// test and gone after it.
struct RowsInRunners {
  // The program path goes in first, so it is in place when the load needs a runner.
  explicit RowsInRunners(const char* file) {
    // The test program cannot serve as a runner; charpos beside it does.
    SetRunnerProgramPath(ProgramFolder() + "/charpos");
    LoadCandidateFilesInRunners({std::string(OWNCANDIDATES_DIR) + "/" + file});
  }
  // Tests that use this drop the window and then the model before it goes out of scope, so neither
  // outlives the rows it lists.
  ~RowsInRunners() { RemoveRunnerRows(); }
  RowsInRunners(const RowsInRunners&) = delete;
  RowsInRunners& operator=(const RowsInRunners&) = delete;

  // Gives the first row with this name, or -1. Callers require at least CandidateCount, which
  // turns down -1 as well as a row that comes before the loaded ones.
  static int Named(const std::string& name) {
    for (int row = 0; row < CandidateRowCount(); ++row)
      if (CandidateRowAt(row).Name == name) return row;
    return -1;
  }
};

class MainWindowTest : public QObject, public WindowFixture {
  Q_OBJECT

 private slots:
  // Qt Test calls init before and cleanup after each of the other slots, so no test sees a window
  // changed by another.
  void init() { MakeWindow(); }
  void cleanup() { EndWindow(); }

  void clientAreaAndCaption() {
    QCOMPARE(window_->size(), QSize(TMainForm::ClientWidth, TMainForm::ClientHeight));
    // Fixed: neither larger (empty space) nor smaller (controls cut off).
    QCOMPARE(window_->minimumSize(), QSize(TMainForm::ClientWidth, TMainForm::ClientHeight));
    QCOMPARE(window_->maximumSize(), QSize(TMainForm::ClientWidth, TMainForm::ClientHeight));
    // QWidget clamps a resize to its minimum and maximum size, so both requests must leave the
    // size as it was.
    window_->resize(1300, 900);
    QCOMPARE(window_->size(), QSize(TMainForm::ClientWidth, TMainForm::ClientHeight));
    window_->resize(640, 480);
    QCOMPARE(window_->size(), QSize(TMainForm::ClientWidth, TMainForm::ClientHeight));
    QCOMPARE(window_->windowTitle(), FromModelText(form_->Caption()));
    QVERIFY(window_->windowTitle().startsWith(QString::fromLatin1(TMainForm::DesignCaption) + "   ("));
  }

  void everyControlAtItsPlaceWithItsCaption() {
    // A failed check returns from the lambda alone: the test is marked failed and the caller
    // carries on with the next statement.
    auto checkPlace = [this](const TControl& c, bool sized) {
      QWidget* w = Widget(c.Name);
      QVERIFY2(w != nullptr, c.Name.c_str());
      // mapTo gives the place within the window even for a control nested in another widget, where
      // pos() would count from that parent.
      QCOMPARE(w->mapTo(window_.get(), QPoint(0, 0)), QPoint(c.Bounds.Left, c.Bounds.Top));
      if (sized) QCOMPARE(w->size(), QSize(c.Bounds.Width, c.Bounds.Height));
      QVERIFY2(w->isVisible(), c.Name.c_str());
    };
    for (TButton* b : form_->Buttons()) {
      checkPlace(*b, true);
      QCOMPARE(Widget<QAbstractButton>(b->Name)->text(), FromModelText(b->Caption()));
    }
    for (TLabel* l : form_->Labels()) {
      checkPlace(*l, false);
      QCOMPARE(Widget<QLabel>(l->Name)->text(), FromModelText(l->Caption()));
    }
    for (TEdit* e : form_->Edits()) {
      checkPlace(*e, true);
      QCOMPARE(Widget<QLineEdit>(e->Name)->text(), FromModelText(e->Text()));
      QCOMPARE(Widget<QLineEdit>(e->Name)->palette().color(QPalette::Base),
               window_->palette().color(QPalette::ToolTipBase));
    }
    checkPlace(form_->Panel1, true);
    checkPlace(form_->FunctionSelectRadioGroup, true);
    checkPlace(form_->ReportRichEdit, true);
    checkPlace(form_->Chart1, true);
    // Written out as literals, so an error in the model's own captions would show; the loops above
    // compare the widgets with the model alone.
    QCOMPARE(Widget<QGroupBox>("FunctionSelectRadioGroup")->title(), QString("Function"));
    // The ampersand makes Alt+C the button's shortcut, which closeButtonAndAltCCloseTheWindow
    // relies on.
    QCOMPARE(Widget<QPushButton>("CloseBitBtn")->text(), QString("&Close"));
    QCOMPARE(Widget<QLabel>("Label15")->text(), QString("Align Max Spread Bench [%]"));
    QCOMPARE(window_->font().pixelSize(), 11);
    QCOMPARE(window_->font().family(), QString("MS Sans Serif"));
  }

  void createdStateShown() {
    QCOMPARE(Widget<QLineEdit>("StrEdit")->text(), QString("123456a8123456781234567812345678123"));
    QCOMPARE(Widget<QLineEdit>("CharEdit")->text(), QString("a"));
    for (TEdit* e : form_->Edits())
      if (e != &form_->StrEdit && e != &form_->CharEdit) QVERIFY2(Widget<QLineEdit>(e->Name)->text().isEmpty(), e->Name.c_str());
    auto* pane = Widget<QPlainTextEdit>("ReportRichEdit");
    QVERIFY(pane->toPlainText().isEmpty());
    QVERIFY(pane->isReadOnly());
    QCOMPARE(pane->font().family(), QString("Times New Roman"));
    QCOMPARE(pane->font().pixelSize(), 13);
    const QList<QTextOption::Tab> tabs = pane->document()->defaultTextOption().tabs();
    QCOMPARE(tabs.size(), 2);
    // Tab stops are given in points and Qt wants pixels: at 96 dots per inch a point is 96 / 72 =
    // 1.333 pixels, so 110 points fall at about 146.7.
    const qreal perPoint = pane->logicalDpiX() / 72.0;
    QCOMPARE(tabs[0].position, 110 * perPoint);
    QCOMPARE(tabs[1].position, 160 * perPoint);
    QVERIFY(!(pane->focusPolicy() & Qt::TabFocus));
    auto* first = window_->findChild<QRadioButton*>("FunctionSelectRadioGroupItem0");
    QVERIFY(first != nullptr);
    QVERIFY(first->isChecked());
  }

  // QLineEdit's setText leaves the cursor at the end and scrolls there, so the view has to put it
  // back to 0, both at creation and after a change by the model.
  void strEditShowsTheStartOfItsText() {
    auto* str = Widget<QLineEdit>("StrEdit");
    QVERIFY(str->fontMetrics().horizontalAdvance(str->text()) > str->width());  // too long to show whole
    QCOMPARE(str->cursorPosition(), 0);
    // The cursor's rectangle is in widget coordinates, so with the cursor at position 0 a small
    // left edge proves that the text is not scrolled.
    auto cursorLeft = [str] { return str->inputMethodQuery(Qt::ImCursorRectangle).toRect().left(); };
    QVERIFY2(cursorLeft() < 8, "the text does not start at the left edge");
    RunTool([this] { form_->StrEdit.SetText("a123456781234567812345678123456781234567812345678"); });
    QCOMPARE(str->cursorPosition(), 0);
    QVERIFY(cursorLeft() < 8);
  }

  // A user's routine that ends its runner process: Validate shows the reason
  // in the message box and adds no line, Benchmark gives the Exception line,
  // and the next row, a correct routine of the same file, passes in a runner
  // of its own. The window and the process it runs in stay.
  void runnerRowThatEndsItsProcessFailsAndTheNextPasses() {
    // init has already built both from the rows known then. The window goes first because it works
    // on the model.
    window_.reset();
    form_.reset();
    const RowsInRunners rows("libmisbehaving.so");
    // The window made anew, with the loaded rows in its list.
    MakeWindow();
    const int exits = RowsInRunners::Named("CharPos_Bad_ExitGroupZero");
    const int aborts = RowsInRunners::Named("CharPos_Bad_Abort");
    const int correct = RowsInRunners::Named("CharPos_Correct");
    QVERIFY(exits >= CandidateCount && aborts >= CandidateCount && correct >= CandidateCount);

    RunTool([&] { form_->FunctionSelectRadioGroup.SetItemIndex(exits); });
    QTest::mouseClick(Widget("ValidateButton"), Qt::LeftButton);
    QCOMPARE(failures_, QStringList{"ended its process with exit code 0"});
    // Emptied so that the check after the third click covers the benchmark and the last validation
    // alone.
    failures_.clear();
    QCOMPARE(form_->ReportRichEdit.Count(), 0);

    RunTool([&] { form_->FunctionSelectRadioGroup.SetItemIndex(aborts); });
    QTest::mouseClick(Widget("BenchmarkButton"), Qt::LeftButton);
    QCOMPARE(form_->ReportRichEdit.Count(), 1);
    QCOMPARE(form_->ReportRichEdit[0], std::string("CharPos_Bad_Abort\tException\t9999"));

    RunTool([&] { form_->FunctionSelectRadioGroup.SetItemIndex(correct); });
    QTest::mouseClick(Widget("ValidateButton"), Qt::LeftButton);
    QCOMPARE(failures_, QStringList());
    QCOMPARE(form_->ReportRichEdit.Count(), 2);
    // Searched for anywhere in the report, so the test does not depend on where the new line goes.
    QVERIFY(std::find(form_->ReportRichEdit.Lines().begin(), form_->ReportRichEdit.Lines().end(),
                      std::string("CharPos_Correct\tPassed")) != form_->ReportRichEdit.Lines().end());
    QCOMPARE(form_->ErrorEdit.Color(), clGreen);
    // Dropped by hand because rows is destroyed at the end of this function, before cleanup runs.
    window_.reset();
    form_.reset();
  }

  // A user's mistaken routines: Validate adds the Failed line, and the error
  // field, red, says the test's text with the hint beside it, or what the
  // strict check found after the fourteen tests passed.
  void runnerRowsShowTheHintAndTheStrictCheckInTheErrorField() {
    window_.reset();
    form_.reset();
    const RowsInRunners rows("libmistakes.so");
    // The window made anew, with the loaded rows in its list.
    MakeWindow();
    const struct {
      const char* Name;
      // The start of the expected text. The second entry stops inside its parenthesis, so what
      // follows EAX is left open.
      const char* Field;
    } cases[] = {
        {"CharPos_MistakeAsm_ZeroBased", "0 <> 1 -- returns one less than the position (a 0-based index)"},
        {"CharPos_Mistake_FullEax", "Strict check failed: character 0 (EAX "},
    };
    for (const auto& c : cases) {
      const int row = RowsInRunners::Named(c.Name);
      QVERIFY2(row >= CandidateCount, c.Name);
      RunTool([&] { form_->FunctionSelectRadioGroup.SetItemIndex(row); });
      QTest::mouseClick(Widget("ValidateButton"), Qt::LeftButton);
      QCOMPARE(failures_, QStringList());
      QCOMPARE(form_->ReportRichEdit[form_->ReportRichEdit.Count() - 1], std::string(c.Name) + "\tFailed");
      // rfind with position 0 can match at the start alone, which makes this a prefix test.
      QVERIFY2(form_->ErrorEdit.Text().rfind(c.Field, 0) == 0, form_->ErrorEdit.Text().c_str());
      QCOMPARE(form_->ErrorEdit.Color(), clRed);
    }
    window_.reset();
    form_.reset();
  }

  void modelChangesAreMirrored() {
    RunTool([this] {
      for (TEdit* e : form_->Edits()) {
        // A text of its own for each field shows up a change sent to the wrong widget.
        e->SetText(e->Name + "!");
        e->SetColor(clRed);
      }
      form_->Label4.SetCaption("Validation");
      form_->BenchmarkAllButton.SetCaption("Running");
      form_->FunctionSelectRadioGroup.SetItemIndex(41);
      form_->SetCaption("other caption");
      for (int i = 1; i <= 255; ++i) form_->Series1.AddXY(i, 1000 + i, "", clBlue);
    });
    for (TEdit* e : form_->Edits()) {
      auto* w = Widget<QLineEdit>(e->Name);
      QCOMPARE(w->text(), FromModelText(e->Name + "!"));
      QCOMPARE(w->palette().color(QPalette::Base), QColor(255, 0, 0));
    }
    QCOMPARE(Widget<QLabel>("Label4")->text(), QString("Validation"));
    QCOMPARE(Widget<QPushButton>("BenchmarkAllButton")->text(), QString("Running"));
    QVERIFY(window_->findChild<QRadioButton*>("FunctionSelectRadioGroupItem41")->isChecked());
    // Item 0 was checked at the start, so selecting 41 must also clear it.
    QVERIFY(!window_->findChild<QRadioButton*>("FunctionSelectRadioGroupItem0")->isChecked());
    QCOMPARE(window_->windowTitle(), QString("other caption"));

    auto* view = Widget<QChartView>("Chart1");
    QChart* chart = view->chart();
    QVERIFY(!chart->legend()->isVisible());
    QVERIFY(chart->title().isEmpty());
    QCOMPARE(chart->plotAreaBackgroundBrush().color(), QColor(Qt::white));
    const QList<QAbstractSeries*> all = chart->series();
    QCOMPARE(all.size(), 3);
    auto* s1 = qobject_cast<QLineSeries*>(all[0]);
    QCOMPARE(s1->count(), 255);
    // The last of 255 points has index 254: x is 255 and y is 1000 + 255.
    QCOMPARE(s1->at(254), QPointF(255, 1255));
    QCOMPARE(s1->color(), QColor(0, 0, 255));
    QCOMPARE(qobject_cast<QLineSeries*>(all[1])->count(), 0);
    QCOMPARE(qobject_cast<QLineSeries*>(all[1])->color(), QColor(255, 0, 0));
    auto* y = qobject_cast<QValueAxis*>(chart->axes(Qt::Vertical).first());
    // The axis starts at 0 though the lowest point is 1001, and its top may be rounded up beyond
    // 1255.
    QCOMPARE(y->min(), 0.0);
    QVERIFY(y->max() >= 1255);

    RunTool([this] {
      form_->Series1.Clear();
      form_->Series1.AddXY(1, 7, "", clBlue);
    });
    // s1 is the series fetched before the clear, so this also requires that the view empties and
    // refills it instead of making a new one.
    QCOMPARE(s1->count(), 1);
    QCOMPARE(s1->at(0), QPointF(1, 7));
  }

  void closeButtonAndAltCCloseTheWindow() {
    QTest::mouseClick(Widget("CloseBitBtn"), Qt::LeftButton);
    QVERIFY(!window_->isVisible());
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    // Shortcuts go to the active window, so the window shown again must be activated before the
    // key is sent.
    window_->activateWindow();
    QTest::keyClick(window_.get(), Qt::Key_C, Qt::AltModifier);
    // A shortcut presses the button and releases it a little later, so the close needs the event
    // loop; the mouse click above has finished by the time it returns.
    QTRY_VERIFY(!window_->isVisible());
  }
};

VIEW_TEST(MainWindowTest)
#include "MainWindowTest.moc"
