// Where the toolkit hands over to the tool's code: clicks run under the
// tool's control word and repaints under the toolkit's, every command shows
// the wait cursor, a click given during a command waits for its end, a
// failure opens the message box, and the posted batch message runs once the
// window is shown.
#include <QApplication>
#include <QCursor>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTimer>

#include "platform/Failure.h"
#include "tests/qt/ViewTest.h"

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

class RunBoundaryTest : public QObject, public WindowFixture {
  Q_OBJECT

 private slots:
  void init() { MakeWindow(); }
  void cleanup() { EndWindow(); }

  void everyCommandShowsTheWaitCursorWhileItRuns() {
    QStringList seen;
    auto cursorNow = [] {
      const QCursor* c = QApplication::overrideCursor();
      return c == nullptr ? QString("none") : c->shape() == Qt::WaitCursor ? QString("wait") : QString("other");
    };
    QList<QPair<QString, QWidget*>> commands;
    for (TButton* b : form_->Buttons()) {
      if (b == &form_->SaveReportSpeedButton || b == &form_->PrintSpeedButton || b == &form_->CloseBitBtn) continue;
      b->OnClick = [&seen, &cursorNow, b] { seen << QString::fromStdString(b->Name) + " " + cursorNow(); };
      commands.append({QString::fromStdString(b->Name), Widget(b->Name)});
    }
    QCOMPARE(commands.size(), 8);
    for (const auto& [name, widget] : commands) {
      seen.clear();
      QTest::mouseClick(widget, Qt::LeftButton);
      QCOMPARE(seen, QStringList{name + " wait"});
      QCOMPARE(cursorNow(), QString("none"));
    }

    // A click in the list runs its click handler as a command too.
    form_->FunctionSelectRadioGroup.OnClick = [&] { seen << "list " + cursorNow(); };
    seen.clear();
    auto* item = window_->findChild<QRadioButton*>("FunctionSelectRadioGroupItem7");
    QTest::mouseClick(item, Qt::LeftButton, {}, QPoint(6, item->height() / 2));
    QCOMPARE(seen, QStringList{"list wait"});

    // The unattended run, for all of its length.
    form_->CommandLineArguments = {"-b"};
    form_->BenchmarkAllButton.OnClick = [&] { seen << "batch " + cursorNow(); };
    form_->Shell.Terminate = [&](int) { seen << "terminate " + cursorNow(); };
    seen.clear();
    form_->OnPostMessage(TMainForm::BatchRunMessage);
    QTRY_COMPARE(seen, (QStringList{"batch wait", "terminate wait"}));
    QCOMPARE(cursorNow(), QString("none"));

    // A failure is shown once the wait cursor is gone.
    form_->ClearButton.OnClick = [] { throw EFailure("QueryPerformanceCounter failed"); };
    window_->ShowFailure = [&](const QString& message) { seen << message + " " + cursorNow(); };
    seen.clear();
    QTest::mouseClick(Widget("ClearButton"), Qt::LeftButton);
    QCOMPARE(seen, QStringList{"QueryPerformanceCounter failed none"});
  }

  void aClickDuringACommandIsCarriedOutAfterIt() {
    QStringList events;
    QWidget* later = Widget("BenchmarkAllButton");
    form_->ValidateAllButton.OnClick = [&] {
      events << "ValidateAll begins";
      // As the display server queues a click given meanwhile.
      const QPoint at(later->width() / 2, later->height() / 2);
      const QPointF global = later->mapToGlobal(QPointF(at));
      for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease})
        QCoreApplication::postEvent(
            later, new QMouseEvent(type, QPointF(at), global, Qt::LeftButton,
                                   type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier));
      form_->Repaint();
      events << "ValidateAll ends";
    };
    form_->BenchmarkAllButton.OnClick = [&] { events << "BenchmarkAll"; };
    QTest::mouseClick(Widget("ValidateAllButton"), Qt::LeftButton);
    QCOMPARE(events, (QStringList{"ValidateAll begins", "ValidateAll ends"}));
    QTRY_COMPARE(events, (QStringList{"ValidateAll begins", "ValidateAll ends", "BenchmarkAll"}));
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
};

VIEW_TEST(RunBoundaryTest)
#include "RunBoundaryTest.moc"
