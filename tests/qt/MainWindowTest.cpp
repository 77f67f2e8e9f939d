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
#include <QFontInfo>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLegend>
#include <QLineEdit>
#include <QLineSeries>
#include <QMessageBox>
#include <QLibraryInfo>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPluginLoader>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QScreen>
#include <QStyleOptionButton>
#include <QTemporaryDir>
#include <QTextOption>
#include <QTimer>
#include <QTreeView>
#include <QValueAxis>

#include <algorithm>
#include <QtTest>
#include <memory>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

#include "app/MainForm.h"
#include "app/qt/DisplayCheck.h"
#include "app/qt/CandidateList.h"
#include "app/qt/MainWindow.h"
#include "app/qt/ModelValues.h"
#include "app/qt/ReportActions.h"
#include "app/qt/WindowLook.h"
#include "candidates/CandidateRegistry.h"
#include "platform/Failure.h"
#include "platform/ProgramPath.h"
#include "platform/X87.h"
#include "runner/RunnerProcess.h"
#include "runner/RunnerRows.h"
#include "tests/support/AddedCandidateRows.h"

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

// Sets (or, for a null value, removes) environment variables for as long as it
// lives, then puts the old values back.
class EnvironmentScope {
 public:
  EnvironmentScope(std::initializer_list<std::pair<const char*, const char*>> values) {
    for (const auto& [name, value] : values) {
      old_.emplace_back(name, qEnvironmentVariableIsSet(name), qgetenv(name));
      if (value == nullptr)
        qunsetenv(name);
      else
        qputenv(name, value);
    }
  }
  ~EnvironmentScope() {
    for (const auto& [name, set, value] : old_) {
      if (set)
        qputenv(name, value);
      else
        qunsetenv(name);
    }
  }

 private:
  std::vector<std::tuple<const char*, bool, QByteArray>> old_;
};

// An X display name that no server serves here.
QByteArray UnservedXDisplay() {
  int n = 97;
  while (QFile::exists(QString("/tmp/.X11-unix/X%1").arg(n)) || QFile::exists(QString("/tmp/.X%1-lock").arg(n))) ++n;
  return ":" + QByteArray::number(n);
}

// A Wayland display's socket that accepts connections, in `folder`, for as
// long as it lives.
class ListeningSocket {
 public:
  ListeningSocket(const QString& folder, const char* name) {
    const QByteArray path = (folder + "/" + name).toLocal8Bit();
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.constData(), path.size() + 1);
    fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    listening_ = fd_ >= 0 && bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
                 listen(fd_, 4) == 0;
  }
  ~ListeningSocket() {
    if (fd_ >= 0) close(fd_);
  }
  ListeningSocket(const ListeningSocket&) = delete;
  ListeningSocket& operator=(const ListeningSocket&) = delete;
  bool Listening() const { return listening_; }

 private:
  int fd_ = -1;
  bool listening_ = false;
};

}  // namespace

class MainWindowTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<TMainForm> form_;
  std::unique_ptr<MainWindow> window_;
  QStringList failures_;
  QTemporaryDir settingsFolder_;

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
  void initTestCase() {
    // The file dialog keeps its size and column widths in the user's settings:
    // a folder of their own, so that no earlier run decides what it shows.
    QVERIFY(settingsFolder_.isValid());
    qputenv("XDG_CONFIG_HOME", settingsFolder_.path().toLocal8Bit());
  }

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
    // Fixed: neither larger (empty space) nor smaller (controls cut off).
    QCOMPARE(window_->minimumSize(), QSize(TMainForm::ClientWidth, TMainForm::ClientHeight));
    QCOMPARE(window_->maximumSize(), QSize(TMainForm::ClientWidth, TMainForm::ClientHeight));
    window_->resize(1300, 900);
    QCOMPARE(window_->size(), QSize(TMainForm::ClientWidth, TMainForm::ClientHeight));
    window_->resize(640, 480);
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

  void everyCandidateNameFitsItsColumn() {
    auto* group = Widget<QGroupBox>("FunctionSelectRadioGroup");
    for (int i = 0; i < CandidateCount; ++i) {
      auto* item = group->findChild<QRadioButton*>(QString("FunctionSelectRadioGroupItem%1").arg(i));
      QVERIFY(item != nullptr);
      // The room the style leaves beside the circle, in the font the item draws with.
      QStyleOptionButton option;
      option.initFrom(item);
      option.text = item->text();
      const QRect room = item->style()->subElementRect(QStyle::SE_RadioButtonContents, &option, item);
      const int width = item->fontMetrics().horizontalAdvance(item->text());
      QVERIFY2(width <= room.width(), qPrintable(QString("%1: %2 pixels in %3, font %4 %5px")
                                                     .arg(item->text())
                                                     .arg(width)
                                                     .arg(room.width())
                                                     .arg(QFontInfo(item->font()).family())
                                                     .arg(QFontInfo(item->font()).pixelSize())));
      // Still the window's text height, not a shrunken font.
      QCOMPARE(QFontInfo(item->font()).pixelSize(), window_->font().pixelSize());
      QVERIFY(item->x() + item->width() <= (i < 40 ? group->findChild<QRadioButton*>(
                                                          QString("FunctionSelectRadioGroupItem%1").arg(i + 40))->x()
                                                    : group->width()));
    }
  }

  void fontThatFitsPrefersTheGivenFontThenShrinksTheOther() {
    QFont wide(QStringLiteral("Liberation Sans"));
    wide.setPixelSize(11);
    QFont narrow(QStringLiteral("Liberation Sans Narrow"));
    narrow.setPixelSize(11);
    const QStringList names{"CharPos_WQB_SSE2_1_a", "CharPos_YXTU_IA32_1_d"};
    auto widest = [&names](const QFont& f) {
      int w = 0;
      for (const QString& n : names) w = std::max(w, QFontMetrics(f).horizontalAdvance(n));
      return w;
    };
    QCOMPARE(FontThatFits(names, widest(narrow), narrow, wide), narrow);
    const QFont shrunk = FontThatFits(names, widest(narrow) - 1, narrow, wide);
    QCOMPARE(shrunk.family(), wide.family());
    QVERIFY(shrunk.pixelSize() < 11);
    QVERIFY(widest(shrunk) <= widest(narrow) - 1);
    QFont larger = shrunk;
    larger.setPixelSize(shrunk.pixelSize() + 1);
    QVERIFY(widest(larger) > widest(narrow) - 1);
  }

  void strEditShowsTheStartOfItsText() {
    auto* str = Widget<QLineEdit>("StrEdit");
    QVERIFY(str->fontMetrics().horizontalAdvance(str->text()) > str->width());  // too long to show whole
    QCOMPARE(str->cursorPosition(), 0);
    auto cursorLeft = [str] { return str->inputMethodQuery(Qt::ImCursorRectangle).toRect().left(); };
    QVERIFY2(cursorLeft() < 8, "the text does not start at the left edge");
    RunTool([this] { form_->StrEdit.SetText("a123456781234567812345678123456781234567812345678"); });
    QCOMPARE(str->cursorPosition(), 0);
    QVERIFY(cursorLeft() < 8);
  }

  void placeOnScreen_data() {
    QTest::addColumn<QRect>("available");
    QTest::addColumn<QSize>("frame");
    QTest::addColumn<QPoint>("place");
    QTest::newRow("room to spare") << QRect(0, 0, 1280, 1024) << QSize(1049, 675) << QPoint(115, 174);
    QTest::newRow("narrower screen") << QRect(0, 0, 1024, 768) << QSize(1057, 704) << QPoint(0, 32);
    QTest::newRow("panel on top") << QRect(0, 28, 1024, 740) << QSize(1057, 704) << QPoint(0, 46);
    QTest::newRow("smaller both ways") << QRect(0, 0, 800, 600) << QSize(1049, 675) << QPoint(0, 0);
    QTest::newRow("second screen") << QRect(1920, 0, 1024, 768) << QSize(1049, 675) << QPoint(1920, 46);
    QTest::newRow("exactly fits") << QRect(10, 20, 1049, 675) << QSize(1049, 675) << QPoint(10, 20);
  }
  void placeOnScreen() {
    QFETCH(QRect, available);
    QFETCH(QSize, frame);
    QFETCH(QPoint, place);
    QCOMPARE(PlaceOnScreen(available, frame), place);
  }

  void centeredWindowKeepsItsCornerOnTheScreen() {
    // The offscreen screen is smaller than the window.
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    window_->CenterOnDesktop();
    QCOMPARE(window_->frameGeometry().topLeft(), PlaceOnScreen(available, window_->frameGeometry().size()));
    QVERIFY(available.contains(window_->frameGeometry().topLeft()));
    QCOMPARE(window_->size(), QSize(TMainForm::ClientWidth, TMainForm::ClientHeight));
  }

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

  void clickingAnItemSelectsThatCandidate() {
    auto* item = window_->findChild<QRadioButton*>("FunctionSelectRadioGroupItem5");
    QTest::mouseClick(item, Qt::LeftButton, {}, QPoint(6, item->height() / 2));
    QCOMPARE(form_->FunctionSelectRadioGroup.ItemIndex(), 5);
    QVERIFY(CurrentCandidate == CandidateTable[5].Entry);
  }

  // Two rows from a user's own files: the eighty keep their places, the two
  // continue below them, the list scrolls, and a new row is benchmarked.
  void ownCandidateRowsScrollAndBenchmark() {
    window_.reset();
    form_.reset();
    const std::string examples = std::string(OWNCANDIDATES_DIR) + "/examples/";
    AddedCandidateRows added({examples + "libexample_c.so", examples + "libexample_asm.so"});
    form_ = std::make_unique<TMainForm>();
    window_ = std::make_unique<MainWindow>(*form_);
    window_->ShowFailure = [this](const QString& message) { failures_ << message; };
    RunTool([this] { form_->FormCreate(); });
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));

    auto* group = Widget<QGroupBox>("FunctionSelectRadioGroup");
    QCOMPARE(group->findChildren<QRadioButton*>().size(), 82);
    auto item = [group](int i) {
      return group->findChild<QRadioButton*>(QString("FunctionSelectRadioGroupItem%1").arg(i));
    };
    for (int i = 0; i < CandidateCount; ++i) {
      QVERIFY(item(i) != nullptr);
      QCOMPARE(item(i)->text(), QString::fromLatin1(CandidateTable[i].Name));
      if (i % 40 != 0) {
        QCOMPARE(item(i)->x(), item(i - 1)->x());
        QVERIFY(item(i)->y() > item(i - 1)->y());
      }
    }
    QCOMPARE(item(0)->y(), item(40)->y());
    QVERIFY(item(40)->x() > item(0)->x());
    QCOMPARE(item(80)->text(), QString("CharPos_Example_C_1"));
    QCOMPARE(item(81)->text(), QString("CharPos_Example_Asm_1"));
    // One row below the forty, in the two columns.
    QCOMPARE(item(80)->x(), item(0)->x());
    QCOMPARE(item(81)->x(), item(40)->x());
    QCOMPARE(item(80)->y(), item(81)->y());
    QVERIFY(item(80)->y() > item(39)->y());

    auto* scroll = group->findChild<QScrollArea*>();
    QVERIFY(scroll != nullptr);
    QVERIFY(QRect(QPoint(0, 0), group->size()).contains(scroll->geometry()));
    QVERIFY(scroll->verticalScrollBar()->maximum() > 0);
    QCOMPARE(scroll->verticalScrollBar()->value(), 0);
    // The forty fill the visible part; the new rows start below it.
    const auto inView = [scroll](QWidget* w) {
      return scroll->viewport()->rect().contains(QRect(w->mapTo(scroll->viewport(), QPoint(0, 0)), w->size()));
    };
    QVERIFY(inView(item(0)) && inView(item(39)) && inView(item(79)));
    QVERIFY(!inView(item(80)) && !inView(item(81)));

    // Selected from the model, the row is scrolled into view; clicked there, it is current.
    RunTool([this] { form_->FunctionSelectRadioGroup.SetItemIndex(81); });
    QVERIFY(scroll->verticalScrollBar()->value() > 0);
    QVERIFY(item(81)->isChecked());
    QVERIFY(inView(item(80)) && inView(item(81)));
    QTest::mouseClick(item(80), Qt::LeftButton, {}, QPoint(6, item(80)->height() / 2));
    QCOMPARE(form_->FunctionSelectRadioGroup.ItemIndex(), 80);
    QVERIFY(CurrentCandidate == CandidateRowAt(80).Entry);

    QTest::mouseClick(Widget("BenchmarkButton"), Qt::LeftButton);
    QCOMPARE(failures_, QStringList());
    QCOMPARE(form_->ReportRichEdit.Count(), 1);
    const std::string address = AddressText(CandidateRowAt(80).Entry);
    const QString line = QString::fromStdString(form_->ReportRichEdit[0]);
    QVERIFY2(line.startsWith(QString("CharPos_Example_C_1\t%1\t").arg(QChar(address.back()))), qPrintable(line));
    QVERIFY2(!line.contains("Exception"), qPrintable(line));
    QVERIFY(Widget<QPlainTextEdit>("ReportRichEdit")->toPlainText().startsWith("CharPos_Example_C_1\t"));

    // Without them the list is the eighty again, with no scrolling.
    window_.reset();
    form_.reset();
  }

  // A user's routine that ends its runner process: Validate shows the reason
  // in the message box and adds no line, Benchmark gives the Exception line,
  // and the next row, a correct routine of the same file, passes in a runner
  // of its own. The window and the process it runs in stay.
  void runnerRowThatEndsItsProcessFailsAndTheNextPasses() {
    window_.reset();
    form_.reset();
    struct Rows {
      Rows() {
        // The test program cannot serve as a runner; charpos beside it does.
        SetRunnerProgramPath(ProgramFolder() + "/charpos");
        LoadCandidateFilesInRunners({std::string(OWNCANDIDATES_DIR) + "/libmisbehaving.so"});
      }
      ~Rows() { RemoveRunnerRows(); }
    } rows;
    form_ = std::make_unique<TMainForm>();
    window_ = std::make_unique<MainWindow>(*form_);
    window_->ShowFailure = [this](const QString& message) { failures_ << message; };
    RunTool([this] { form_->FormCreate(); });
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    const auto rowNamed = [](const std::string& name) {
      for (int row = 0; row < CandidateRowCount(); ++row)
        if (CandidateRowAt(row).Name == name) return row;
      return -1;
    };
    const int exits = rowNamed("CharPos_Bad_ExitGroupZero");
    const int aborts = rowNamed("CharPos_Bad_Abort");
    const int correct = rowNamed("CharPos_Correct");
    QVERIFY(exits >= CandidateCount && aborts >= CandidateCount && correct >= CandidateCount);

    RunTool([&] { form_->FunctionSelectRadioGroup.SetItemIndex(exits); });
    QTest::mouseClick(Widget("ValidateButton"), Qt::LeftButton);
    QCOMPARE(failures_, QStringList{"ended its process with exit code 0"});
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
    QVERIFY(std::find(form_->ReportRichEdit.Lines().begin(), form_->ReportRichEdit.Lines().end(),
                      std::string("CharPos_Correct\tPassed")) != form_->ReportRichEdit.Lines().end());
    QCOMPARE(form_->ErrorEdit.Color(), clGreen);
    window_.reset();
    form_.reset();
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

  // A benchmark run repaints after every point. While the axes stay, only the
  // new piece of line is painted; what the window then shows must be what a
  // full repaint of the chart shows.
  void chartRepaintedPointByPointShowsWhatAFullRepaintShows() {
    auto* view = Widget<QChartView>("Chart1");
    struct RegionProbe : QObject {
      std::vector<QRect> Painted;
      bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) Painted.push_back(static_cast<QPaintEvent*>(e)->region().boundingRect());
        return false;
      }
    } probe;
    view->viewport()->installEventFilter(&probe);
    RunTool([this] {
      form_->Series1.Clear();
      form_->Repaint();
      for (int i = 1; i <= 255; ++i) {
        form_->Series1.AddXY(i, 1000 + (i * 37) % 200 + (i % 17) * 30, "", clBlue);
        form_->Repaint();
      }
    });
    view->viewport()->removeEventFilter(&probe);
    QCOMPARE(static_cast<int>(probe.Painted.size()), 256);
    const QRect whole = view->viewport()->rect();
    int small = 0;
    for (const QRect& r : probe.Painted)
      if (r.width() * r.height() * 10 < whole.width() * whole.height()) ++small;
    QVERIFY2(small > 200, qPrintable(QString("only %1 of 256 repaints were partial").arg(small)));

    // What is on the window's backing store against a fresh full paint.
    const QPoint at = view->viewport()->mapTo(window_.get(), QPoint(0, 0));
    const QImage shown = window_->screen()
                             ->grabWindow(window_->winId(), at.x(), at.y(), whole.width(), whole.height())
                             .toImage()
                             .convertToFormat(QImage::Format_RGB32);
    const QImage full = view->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(shown.size(), full.size());
    int differing = 0;
    for (int y = 0; y < full.height(); ++y)
      for (int x = 0; x < full.width(); ++x)
        if (shown.pixel(x, y) != full.pixel(x, y)) ++differing;
    QCOMPARE(differing, 0);
  }

  void saveDialogProposesResultsFileAndWritesAsTyped() {
    RunTool([this] {
      form_->ReportRichEdit.Add("CharPos_A_1_a\t0\t100");
      form_->ReportRichEdit.Add("CharPos_B_1_a\t4\t200");
    });
    QTemporaryDir folder;
    const QString chosen = folder.filePath("saved.report");
    bool asked = false;
    window_->Actions().ExecSaveDialog = [&](QFileDialog& dialog) {
      asked = true;
      [&] {
        QCOMPARE(dialog.acceptMode(), QFileDialog::AcceptSave);
        QCOMPARE(dialog.nameFilters(), QStringList{"Text files (*.txt)"});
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

  void saveDialogShowsReportNamesWholeAndTextFilesInEitherCase() {
    QTemporaryDir folder;
    const QString longName = "CharPos_5.2.0_Validation_Blended_SSE2_Intel_F6_M13.txt";
    const QStringList present{longName, "OLD.TXT", "notes.txt", "charpos.log"};
    for (const QString& name : present) {
      QFile f(folder.filePath(name));
      QVERIFY(f.open(QIODevice::WriteOnly));
    }
    QStringList listed;
    int nameColumn = 0;
    QSize size;
    int needed = 0;
    window_->Actions().ExecSaveDialog = [&](QFileDialog& dialog) {
      dialog.setDirectory(folder.path());
      dialog.show();
      if (!QTest::qWaitForWindowExposed(&dialog)) return false;
      auto* files = dialog.findChild<QTreeView*>("treeView");
      if (files == nullptr) return false;
      auto rows = [files] { return files->model()->rowCount(files->rootIndex()); };
      if (!QTest::qWaitFor([&] { return rows() == 3; }, 5000)) qWarning("the file list did not settle at 3 names");
      for (int r = 0; r < rows(); ++r) listed << files->model()->index(r, 0, files->rootIndex()).data().toString();
      nameColumn = files->header()->sectionSize(0);
      size = dialog.size();
      for (const QString& name : {longName, FromModelText(form_->ResultsFileName)})
        needed = std::max(needed, files->fontMetrics().horizontalAdvance(name));
      return false;
    };
    QTest::mouseClick(Widget("SaveReportSpeedButton"), Qt::LeftButton);
    listed.sort();
    QCOMPARE(listed, (QStringList{longName, "OLD.TXT", "notes.txt"}));
    QVERIFY(size.width() >= SaveDialogWidth && size.height() >= SaveDialogHeight);
    // The icon and the margins need some 40 pixels beside the name.
    QVERIFY2(nameColumn >= needed + 40, qPrintable(QString("name column %1, name %2").arg(nameColumn).arg(needed)));
  }

  void saveCancelledWritesNothing() {
    QTemporaryDir folder;
    const QString chosen = folder.filePath("never.txt");
    window_->Actions().ExecSaveDialog = [&](QFileDialog& dialog) {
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
    window_->Actions().DefaultPrinter = [] { return QPrinterInfo(); };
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
    window_->Actions().PrintReportOn(printer);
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

  void checkDisplay_data() {
    QTest::addColumn<QByteArray>("platform");
    QTest::addColumn<QByteArray>("x");
    QTest::addColumn<QByteArray>("wayland");
    QTest::addColumn<bool>("usable");
    QTest::addColumn<QStringList>("unreachable");
    const QByteArray stale = UnservedXDisplay();
    const QString named = "the display \"" + QString(stale) + "\" named in DISPLAY";
    QTest::newRow("nothing named") << QByteArray() << QByteArray() << QByteArray() << false << QStringList{};
    QTest::newRow("stale X display") << QByteArray() << stale << QByteArray() << false << QStringList{named};
    QTest::newRow("X asked for, stale") << QByteArray("xcb") << stale << QByteArray() << false << QStringList{named};
    QTest::newRow("a platform without a server") << QByteArray("offscreen") << stale << QByteArray() << true
                                                 << QStringList{};
    QTest::newRow("with its options") << QByteArray("minimal:enable_fonts") << QByteArray() << QByteArray() << true
                                      << QStringList{};
  }
  void checkDisplay() {
    QFETCH(QByteArray, platform);
    QFETCH(QByteArray, x);
    QFETCH(QByteArray, wayland);
    QFETCH(bool, usable);
    QFETCH(QStringList, unreachable);
    auto orNull = [](const QByteArray& v) { return v.isEmpty() ? nullptr : v.constData(); };
    EnvironmentScope scope{
        {"QT_QPA_PLATFORM", orNull(platform)}, {"DISPLAY", orNull(x)}, {"WAYLAND_DISPLAY", orNull(wayland)}};
    const DisplayAvailability found = CheckDisplay();
    QCOMPARE(found.Usable, usable);
    QStringList texts;
    for (const std::string& t : found.Unreachable) texts << QString::fromStdString(t);
    QCOMPARE(texts, unreachable);
  }

  void staleWaylandDisplayIsNotUsable() {
    QTemporaryDir runtime;
    EnvironmentScope scope{{"QT_QPA_PLATFORM", nullptr},
                           {"DISPLAY", nullptr},
                           {"WAYLAND_DISPLAY", "wayland-gone"},
                           {"XDG_RUNTIME_DIR", runtime.path().toLocal8Bit().constData()}};
    QVERIFY(!CanOpenWaylandDisplay("wayland-gone"));
    const DisplayAvailability found = CheckDisplay();
    QVERIFY(!found.Usable);
    QCOMPARE(found.Unreachable.size(), size_t(1));
    QVERIFY(QString::fromStdString(found.Unreachable[0])
                .startsWith("the Wayland display \"wayland-gone\" named in WAYLAND_DISPLAY"));
  }

  // With the X platform asked for, only DISPLAY counts: a Wayland display that
  // answers beside an X display that does not must not make the run look as
  // if it had a display (the toolkit would then end the process on the X one).
  void waylandBesideAStaleXDisplayDoesNotCountUnderXcb_data() {
    QTest::addColumn<QByteArray>("platform");
    QTest::addColumn<bool>("withX");
    QTest::newRow("xcb") << QByteArray("xcb") << true;
    QTest::newRow("xcb with options") << QByteArray("xcb:nograb") << true;
    QTest::newRow("xcb first of a list") << QByteArray("xcb;wayland") << true;
    QTest::newRow("xcb, no DISPLAY") << QByteArray("xcb") << false;
  }
  void waylandBesideAStaleXDisplayDoesNotCountUnderXcb() {
    QFETCH(QByteArray, platform);
    QFETCH(bool, withX);
    QTemporaryDir runtime;
    QVERIFY(runtime.isValid());
    const ListeningSocket wayland(runtime.path(), "wayland-live");
    QVERIFY(wayland.Listening());
    const QByteArray stale = UnservedXDisplay();
    EnvironmentScope scope{{"QT_QPA_PLATFORM", platform.constData()},
                           {"DISPLAY", withX ? stale.constData() : nullptr},
                           {"WAYLAND_DISPLAY", "wayland-live"},
                           {"XDG_RUNTIME_DIR", runtime.path().toLocal8Bit().constData()}};
    QVERIFY(CanOpenWaylandDisplay("wayland-live"));
    const DisplayAvailability found = CheckDisplay();
    QVERIFY(!found.Usable);
    QCOMPARE(QString::fromStdString(found.Platform), QString());
    QStringList texts;
    for (const std::string& t : found.Unreachable) texts << QString::fromStdString(t);
    const QStringList named{"the display \"" + QString(stale) + "\" named in DISPLAY"};
    QCOMPARE(texts, withX ? named : QStringList{});
  }

  // A Wayland display that answers, with nothing else named: usable only when
  // this Qt can load a Wayland platform plugin, and then on that platform;
  // without one, the message says why, for the toolkit would end the process.
  void answeringWaylandDisplayNeedsThePlugin() {
    QTemporaryDir runtime;
    QVERIFY(runtime.isValid());
    const ListeningSocket wayland(runtime.path(), "wayland-live");
    QVERIFY(wayland.Listening());
    EnvironmentScope scope{{"QT_QPA_PLATFORM", nullptr},
                           {"DISPLAY", nullptr},
                           {"WAYLAND_DISPLAY", "wayland-live"},
                           {"XDG_RUNTIME_DIR", runtime.path().toLocal8Bit().constData()}};
    bool pluginLoads = false;
    const QDir platforms(QLibraryInfo::path(QLibraryInfo::PluginsPath) + "/platforms");
    for (const QString& file : platforms.entryList(QDir::Files))
      if (file.contains("wayland")) pluginLoads = pluginLoads || QPluginLoader(platforms.filePath(file)).load();
    const DisplayAvailability found = CheckDisplay();
    QCOMPARE(found.Usable, pluginLoads);
    QCOMPARE(QString::fromStdString(found.Platform), pluginLoads ? QString("wayland") : QString());
    QStringList texts;
    for (const std::string& t : found.Unreachable) texts << QString::fromStdString(t);
    const QString noPlugin =
        "the Wayland display \"wayland-live\" named in WAYLAND_DISPLAY (this Qt has no Wayland platform plugin)";
    QCOMPARE(texts, pluginLoads ? QStringList{} : QStringList{noPlugin});
  }

  void onlyTheRuntimeFolderNoticeIsDropped_data() {
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("dropped");
    QTest::newRow("runtime folder not set")
        << "QStandardPaths: XDG_RUNTIME_DIR not set, defaulting to '/tmp/runtime-root'" << true;
    QTest::newRow("runtime folder unsafe")
        << "QStandardPaths: wrong permissions on runtime directory /run/user/0, 0755 instead of 0700" << false;
    QTest::newRow("runtime folder missing")
        << "QStandardPaths: XDG_RUNTIME_DIR points to non-existing path '/run/user/0', please create it with 0700 "
           "permissions."
        << false;
    QTest::newRow("display") << "qt.qpa.xcb: could not connect to display :97" << false;
    QTest::newRow("empty") << "" << false;
  }
  void onlyTheRuntimeFolderNoticeIsDropped() {
    QFETCH(QString, message);
    QFETCH(bool, dropped);
    QCOMPARE(IsDroppedToolkitNotice(message.toStdString()), dropped);
  }

  void nameFiltersFromPairs_data() {
    QTest::addColumn<QString>("pairs");
    QTest::addColumn<QStringList>("filters");
    QTest::newRow("the save dialog's") << QString(SaveDialogFilter) << QStringList{"Text files (*.txt)"};
    QTest::newRow("no shown patterns") << QString("All|*") << QStringList{"All (*)"};
    QTest::newRow("two pairs") << QString("Text (*.txt)|*.txt|Logs|*.log;*.LOG")
                               << QStringList{"Text (*.txt)", "Logs (*.log)"};
    QTest::newRow("a pattern not shown joins") << QString("Text (*.txt)|*.doc")
                                               << QStringList{"Text (*.txt *.doc)"};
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
