// The Qt view on the offscreen platform: controls where the model puts them,
// clicks reaching the handlers under the tool's control word, the model's
// changes mirrored, the error display, the dialogs and the posted batch message.
#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QChart>
#include <QChartView>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLegend>
#include <QLineEdit>
#include <QLineSeries>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTextOption>
#include <QTimer>
#include <QValueAxis>
#include <QtTest>
#include <memory>

#include "app/CandidateRegistry.h"
#include "app/MainForm.h"
#include "app/qt/MainWindow.h"
#include "platform/Failure.h"
#include "platform/X87.h"

namespace {

// Counts the paint events of one widget and notes the control word in force.
class PaintProbe : public QObject {
 public:
  int Paints = 0;
  uint16_t ControlWord = 0;

 protected:
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Paint) {
      ++Paints;
      ControlWord = GetX87ControlWord();
    }
    return false;
  }
};

// Closes the next modal message box once it is up, keeping its text.
void CloseNextMessageBox(QString* text, int attempts = 200) {
  QTimer::singleShot(10, [text, attempts] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      *text = box->text();
      box->accept();
    } else if (attempts > 0) {
      CloseNextMessageBox(text, attempts - 1);
    }
  });
}

}  // namespace

class MainWindowTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<TMainForm> form_;
  std::unique_ptr<MainWindow> window_;
  QStringList failures_;

  template <class T = QWidget>
  T* Widget(const std::string& name) {
    T* w = qobject_cast<T*>(window_->ControlWidget(name));
    if (w == nullptr) qWarning("no widget %s of the expected kind", name.c_str());
    return w;
  }
  void RunTool(const std::function<void()>& f) {
    X87ControlWordScope tool(ToolControlWord);
    f();
  }

 private slots:
  void init() {
    // A failed init skips cleanup: the view goes before the model it mirrors.
    window_.reset();
    form_ = std::make_unique<TMainForm>();
    window_ = std::make_unique<MainWindow>(*form_);
    failures_.clear();
    window_->ShowFailure = [this](const QString& message) { failures_ << message; };
    try {
      RunTool([this] { form_->FormCreate(); });
    } catch (const std::exception& e) {
      QFAIL(e.what());
    }
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
  }

  void cleanup() {
    window_.reset();
    form_.reset();
    QCOMPARE(failures_, QStringList());
  }

  void clientAreaAndCaption() {
    QCOMPARE(window_->size(), QSize(TMainForm::ClientWidth, TMainForm::ClientHeight));
    QCOMPARE(window_->windowTitle(), FromModelText(form_->Caption()));
    QVERIFY(window_->windowTitle().startsWith(QString::fromLatin1(TMainForm::DesignCaption) + "   ("));
  }

  void everyControlAtItsPlaceWithItsCaption() {
    auto checkPlace = [this](const TControl& c, bool sized) {
      QWidget* w = Widget(c.Name);
      QVERIFY2(w != nullptr, c.Name.c_str());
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
    QCOMPARE(Widget<QGroupBox>("FunctionSelectRadioGroup")->title(), QString("Function"));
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
    const qreal perPoint = pane->logicalDpiX() / 72.0;
    QCOMPARE(tabs[0].position, 110 * perPoint);
    QCOMPARE(tabs[1].position, 160 * perPoint);
    QVERIFY(!(pane->focusPolicy() & Qt::TabFocus));
    auto* first = window_->findChild<QRadioButton*>("FunctionSelectRadioGroupItem0");
    QVERIFY(first != nullptr);
    QVERIFY(first->isChecked());
  }

  void radioGroupListsEightyNamesInTwoColumnsOfForty() {
    auto* group = Widget<QGroupBox>("FunctionSelectRadioGroup");
    const QList<QRadioButton*> items = group->findChildren<QRadioButton*>();
    QCOMPARE(items.size(), CandidateCount);
    QSet<int> columnLefts;
    for (int i = 0; i < CandidateCount; ++i) {
      auto* item = group->findChild<QRadioButton*>(QString("FunctionSelectRadioGroupItem%1").arg(i));
      QVERIFY(item != nullptr);
      QCOMPARE(item->text(), QString::fromLatin1(CandidateTable[i].Name));
      columnLefts.insert(item->x());
      QVERIFY(QRect(QPoint(0, 0), group->size()).contains(item->geometry()));
      if (i % 40 != 0) {
        auto* above = group->findChild<QRadioButton*>(QString("FunctionSelectRadioGroupItem%1").arg(i - 1));
        QCOMPARE(item->x(), above->x());
        QVERIFY(item->y() > above->y());
      }
    }
    QCOMPARE(columnLefts.size(), 2);
    auto* top0 = group->findChild<QRadioButton*>("FunctionSelectRadioGroupItem0");
    auto* top1 = group->findChild<QRadioButton*>("FunctionSelectRadioGroupItem40");
    QCOMPARE(top0->y(), top1->y());
    QVERIFY(top1->x() > top0->x());
  }

  void clickingAnItemSelectsThatCandidate() {
    auto* item = window_->findChild<QRadioButton*>("FunctionSelectRadioGroupItem5");
    QTest::mouseClick(item, Qt::LeftButton, {}, QPoint(6, item->height() / 2));
    QCOMPARE(form_->FunctionSelectRadioGroup.ItemIndex(), 5);
    QVERIFY(CurrentCandidate == CandidateTable[5].Entry);
  }

  void validateWithIndexZeroAddsPassedLine() {
    QCOMPARE(form_->FunctionSelectRadioGroup.ItemIndex(), 0);
    QTest::mouseClick(Widget("ValidateButton"), Qt::LeftButton);
    QCOMPARE(form_->ReportRichEdit.Count(), 1);
    QCOMPARE(form_->ReportRichEdit[0], std::string("CharPos_QZV_Hll_1_a\tPassed"));
    QCOMPARE(Widget<QPlainTextEdit>("ReportRichEdit")->toPlainText(), QString("CharPos_QZV_Hll_1_a\tPassed"));
  }

  void clearEmptiesThePane() {
    RunTool([this] {
      form_->ReportRichEdit.Add("a\t1\t300");
      form_->ReportRichEdit.Add("b\t2\t120");
    });
    QCOMPARE(Widget<QPlainTextEdit>("ReportRichEdit")->toPlainText(), QString("a\t1\t300\nb\t2\t120"));
    QTest::mouseClick(Widget("ClearButton"), Qt::LeftButton);
    QCOMPARE(form_->ReportRichEdit.Count(), 0);
    QVERIFY(Widget<QPlainTextEdit>("ReportRichEdit")->toPlainText().isEmpty());
  }

  void handlerFailureOpensMessageBoxAndWindowStays() {
    // The view's own error display this time, a real message box.
    window_.reset();
    window_ = std::make_unique<MainWindow>(*form_);
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    form_->CleanButton.OnClick = [] { throw EFailure("SetThreadPriority to THREAD_PRIORITY_LOWEST failed"); };
    QString shown;
    CloseNextMessageBox(&shown);
    QTest::mouseClick(Widget("CleanButton"), Qt::LeftButton);
    QCOMPARE(shown, QString("SetThreadPriority to THREAD_PRIORITY_LOWEST failed"));
    QVERIFY(window_->isVisible());
    QVERIFY(window_->isEnabled());
  }

  void clicksRunUnderToolControlWordAndRepaintUnderToolkitWord() {
    PaintProbe probe;
    auto* pane = Widget<QPlainTextEdit>("ReportRichEdit");
    pane->viewport()->installEventFilter(&probe);
    pane->installEventFilter(&probe);
    bool queuedRan = false;
    uint16_t handlerWord = 0;
    int paintsBefore = -1, paintsAfter = -1;
    bool queuedRanDuringRepaint = true;
    form_->ClearButton.OnClick = [&] {
      handlerWord = GetX87ControlWord();
      // Something waiting in the queue must still wait after the repaint.
      QTimer::singleShot(0, [&] { queuedRan = true; });
      form_->ReportRichEdit.Add("CharPos_X_1_a\t0\t123");
      paintsBefore = probe.Paints;
      form_->Repaint();
      paintsAfter = probe.Paints;
      queuedRanDuringRepaint = queuedRan;
    };
    QTest::mouseClick(Widget("ClearButton"), Qt::LeftButton);
    QVERIFY(SameControlWord(handlerWord, ToolControlWord));
    QVERIFY(paintsAfter > paintsBefore);
    QVERIFY(SameControlWord(probe.ControlWord, DefaultControlWord));
    QVERIFY(!queuedRanDuringRepaint);
    QTRY_VERIFY(queuedRan);
    QVERIFY(SameControlWord(GetX87ControlWord(), DefaultControlWord));
  }

  void modelChangesAreMirrored() {
    RunTool([this] {
      for (TEdit* e : form_->Edits()) {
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
    QCOMPARE(s1->at(254), QPointF(255, 1255));
    QCOMPARE(s1->color(), QColor(0, 0, 255));
    QCOMPARE(qobject_cast<QLineSeries*>(all[1])->count(), 0);
    QCOMPARE(qobject_cast<QLineSeries*>(all[1])->color(), QColor(255, 0, 0));
    auto* y = qobject_cast<QValueAxis*>(chart->axes(Qt::Vertical).first());
    QCOMPARE(y->min(), 0.0);
    QVERIFY(y->max() >= 1255);

    RunTool([this] {
      form_->Series1.Clear();
      form_->Series1.AddXY(1, 7, "", clBlue);
    });
    QCOMPARE(s1->count(), 1);
    QCOMPARE(s1->at(0), QPointF(1, 7));
  }

  void saveDialogProposesResultsFileAndWritesAsTyped() {
    RunTool([this] {
      form_->ReportRichEdit.Add("CharPos_A_1_a\t0\t100");
      form_->ReportRichEdit.Add("CharPos_B_1_a\t4\t200");
    });
    QTemporaryDir folder;
    const QString chosen = folder.filePath("saved.report");
    bool asked = false;
    window_->ExecSaveDialog = [&](QFileDialog& dialog) {
      asked = true;
      [&] {
        QCOMPARE(dialog.acceptMode(), QFileDialog::AcceptSave);
        QCOMPARE(dialog.nameFilters(), QStringList{"Text files (*.txt *.TXT)"});
        QCOMPARE(QDir(dialog.directory()).absolutePath(), QDir(QCoreApplication::applicationDirPath()).absolutePath());
        QCOMPARE(QFileInfo(dialog.selectedFiles().value(0)).fileName(), FromModelText(form_->ResultsFileName));
        QVERIFY(!dialog.testOption(QFileDialog::DontConfirmOverwrite));
        QVERIFY(!dialog.testOption(QFileDialog::ReadOnly));
        QVERIFY(dialog.isSizeGripEnabled());
        QVERIFY(dialog.defaultSuffix().isEmpty());
      }();
      dialog.selectFile(chosen);
      return true;
    };
    QTest::mouseClick(Widget("SaveReportSpeedButton"), Qt::LeftButton);
    QVERIFY(asked);
    QFile saved(chosen);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    QCOMPARE(saved.readAll(), QByteArray("CharPos_A_1_a\t0\t100\r\nCharPos_B_1_a\t4\t200\r\n"));
    QVERIFY(!QFile::exists(chosen + ".txt"));
  }

  void saveCancelledWritesNothing() {
    QTemporaryDir folder;
    const QString chosen = folder.filePath("never.txt");
    window_->ExecSaveDialog = [&](QFileDialog& dialog) {
      dialog.selectFile(chosen);
      return false;
    };
    QTest::mouseClick(Widget("SaveReportSpeedButton"), Qt::LeftButton);
    QVERIFY(!QFile::exists(chosen));
    QVERIFY(QDir(folder.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
  }

  void printWithoutPrinterSaysSo() {
    QStringList messages;
    window_->ShowMessage = [&](const QString& m) { messages << m; };
    window_->DefaultPrinter = [] { return QPrinterInfo(); };
    QTest::mouseClick(Widget("PrintSpeedButton"), Qt::LeftButton);
    QCOMPARE(messages.size(), 1);
    QVERIFY(messages[0].contains("printer"));
  }

  // What the printer is given: a job titled "CharPos Report" (a PDF file
  // printer stands in for the default one; its title lands in the file).
  void printHandsThePaneToAJobTitledCharPosReport() {
    RunTool([this] { form_->ReportRichEdit.Add("CharPos_A_1_a\t0\t100"); });
    QTemporaryDir folder;
    const QString file = folder.filePath("report.pdf");
    QPrinter printer(QPrinter::ScreenResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(file);
    window_->PrintReportOn(printer);
    QCOMPARE(printer.docName(), QStringLiteral("CharPos Report"));
    QFile pdf(file);
    QVERIFY(pdf.open(QIODevice::ReadOnly));
    const QByteArray bytes = pdf.readAll();
    QByteArray title("/Title (\xFE\xFF");
    for (char c : QByteArray("CharPos Report")) title.append('\0').append(c);
    QVERIFY2(bytes.contains(title + ')'), bytes.left(400).constData());
    QCOMPARE(bytes.count("/Type /Page\n"), 1);
  }

  void closeButtonAndAltCCloseTheWindow() {
    QTest::mouseClick(Widget("CloseBitBtn"), Qt::LeftButton);
    QVERIFY(!window_->isVisible());
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    window_->activateWindow();
    QTest::keyClick(window_.get(), Qt::Key_C, Qt::AltModifier);
    QTRY_VERIFY(!window_->isVisible());
  }

  void batchMessageIsHandledByTheLoopAfterShow() {
    QStringList events;
    form_->CommandLineArguments = {"-v"};
    form_->ValidateAllButton.OnClick = [&] {
      events << QString("ValidateAll visible=%1 enabled=%2")
                    .arg(window_->isVisible())
                    .arg(window_->isEnabled());
    };
    form_->Shell.Terminate = [&](int code) { events << QString("Terminate %1").arg(code); };
    form_->OnPostMessage(TMainForm::BatchRunMessage);
    QVERIFY(events.isEmpty());  // posted, not sent
    QTRY_COMPARE(events, (QStringList{"ValidateAll visible=1 enabled=1", "Terminate 0"}));
  }

  void nameFiltersFromPairs_data() {
    QTest::addColumn<QString>("pairs");
    QTest::addColumn<QStringList>("filters");
    QTest::newRow("the save dialog's") << QString(SaveDialogFilter) << QStringList{"Text files (*.txt *.TXT)"};
    QTest::newRow("no shown patterns") << QString("All|*") << QStringList{"All (*)"};
    QTest::newRow("two pairs") << QString("Text (*.txt)|*.txt|Logs|*.log;*.LOG")
                               << QStringList{"Text (*.txt)", "Logs (*.log *.LOG)"};
    QTest::newRow("dangling description") << QString("Text (*.txt)") << QStringList{};
  }
  void nameFiltersFromPairs() {
    QFETCH(QString, pairs);
    QFETCH(QStringList, filters);
    QCOMPARE(NameFiltersFromPairs(pairs), filters);
  }
};

QTEST_MAIN(MainWindowTest)
#include "MainWindowTest.moc"
