// The candidate list: eighty names in two columns of forty, every name
// readable in its column, the font that fits, a click selecting its row, and
// a user's own rows continuing below the eighty in a list that scrolls.
#include <QFontInfo>
#include <QGroupBox>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QStyleOptionButton>
#include <algorithm>

#include "app/qt/CandidateList.h"
#include "candidates/CandidateRegistry.h"
#include "tests/qt/ViewTest.h"
#include "tests/support/AddedCandidateRows.h"

// Qt Test calls init before and cleanup after each test function, so a test starts with a window
// of its own. Row i is found by the object name "FunctionSelectRadioGroupItem" followed by i, and
// is compared with entry i of the candidate table.
class CandidateListTest : public QObject, public WindowFixture {
  Q_OBJECT

 private slots:
  void init() { MakeWindow(); }
  void cleanup() { EndWindow(); }

  // Distinct left edges are gathered in a set, which must end up with two values. Within a column
  // a row must share its left edge with the row before it and lie lower.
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
      // Rows 0 and 40 start a column and have no row above them; row 40 compared with row 39 would
      // fail, as it stands at the top of the other column.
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

  // Measures the drawn width of a name against the space the style gives the text, since a name
  // that is too wide would be cut off without any error.
  void everyCandidateNameFitsItsColumn() {
    auto* group = Widget<QGroupBox>("FunctionSelectRadioGroup");
    for (int i = 0; i < CandidateCount; ++i) {
      auto* item = group->findChild<QRadioButton*>(QString("FunctionSelectRadioGroupItem%1").arg(i));
      QVERIFY(item != nullptr);
      // The room the style leaves beside the circle, in the font the item draws with.
      QStyleOptionButton option;
      // Copies the item's size, state and font metrics into the option, from which the style works
      // out the text area.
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
      // The right edge of a left-hand item may not pass the left edge of its neighbour forty rows
      // on, so item 5 must end before item 45 begins. Right-hand items are bounded by the group's
      // width.
      QVERIFY(item->x() + item->width() <= (i < 40 ? group->findChild<QRadioButton*>(
                                                          QString("FunctionSelectRadioGroupItem%1").arg(i + 40))->x()
                                                    : group->width()));
    }
  }

  // Tries FontThatFits on both sides of its limit. If the widest name takes 120 pixels in the
  // narrow font, a room of 120 must return that font unchanged and a room of 119 must fall back to
  // the wide family at a smaller size.
  void fontThatFitsPrefersTheGivenFontThenShrinksTheOther() {
    QFont wide(QStringLiteral("Liberation Sans"));
    wide.setPixelSize(11);
    QFont narrow(QStringLiteral("Liberation Sans Narrow"));
    narrow.setPixelSize(11);
    const QStringList names{"CharPos_WQB_SSE2_1_a", "CharPos_YXTU_IA32_1_d"};
    // The widest name decides, as one font has to serve the whole list.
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
    // One pixel size more must no longer fit, which shows that the result is the largest whole
    // size that does and not just any small one.
    QFont larger = shrunk;
    larger.setPixelSize(shrunk.pixelSize() + 1);
    QVERIFY(widest(larger) > widest(narrow) - 1);
  }

  void clickingAnItemSelectsThatCandidate() {
    auto* item = window_->findChild<QRadioButton*>("FunctionSelectRadioGroupItem5");
    // The click lands near the left edge, at the circle, because a radio button does not react in
    // the empty space to the right of its text.
    QTest::mouseClick(item, Qt::LeftButton, {}, QPoint(6, item->height() / 2));
    QCOMPARE(form_->FunctionSelectRadioGroup.ItemIndex(), 5);
    // The choice must reach the global that names the routine in use, not only the model's index.
    QVERIFY(CurrentCandidate == CandidateTable[5].Entry);
  }

  // Two rows from a user's own files: the eighty keep their places, the two
  // continue below them, the list scrolls, and a new row is benchmarked.
  void ownCandidateRowsScrollAndBenchmark() {
    // The window made by init was built for eighty rows, so both objects are built anew once the
    // rows are added. The window goes first because it was given a reference to the form.
    window_.reset();
    form_.reset();
    const std::string examples = std::string(OWNCANDIDATES_DIR) + "/examples/";
    // Declared ahead of the new form and living to the end of the function, so the added rows are
    // there while the form and window use them.
    AddedCandidateRows added({examples + "libexample_c.so", examples + "libexample_asm.so"});
    form_ = std::make_unique<TMainForm>();
    window_ = std::make_unique<MainWindow>(*form_);
    // Failure messages are collected in failures_, where the test can check that none came.
    window_->ShowFailure = [this](const QString& message) { failures_ << message; };
    RunTool([this] { form_->FormCreate(); });
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));

    auto* group = Widget<QGroupBox>("FunctionSelectRadioGroup");
    // The eighty built-in rows and the two added ones, which get the indexes 80 and 81.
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
    // The built-in rows run down a column, but the added ones go across: 80 under the left column
    // and 81 level with it under the right.
    QCOMPARE(item(81)->x(), item(40)->x());
    QCOMPARE(item(80)->y(), item(81)->y());
    QVERIFY(item(80)->y() > item(39)->y());

    auto* scroll = group->findChild<QScrollArea*>();
    QVERIFY(scroll != nullptr);
    QVERIFY(QRect(QPoint(0, 0), group->size()).contains(scroll->geometry()));
    // A maximum above zero means that the content is taller than the visible part.
    QVERIFY(scroll->verticalScrollBar()->maximum() > 0);
    QCOMPARE(scroll->verticalScrollBar()->value(), 0);
    // The forty fill the visible part; the new rows start below it.
    const auto inView = [scroll](QWidget* w) {
      // Mapping to the viewport takes the scroll position into account, so the same check serves
      // before and after scrolling. A row that is only partly visible counts as out of view.
      return scroll->viewport()->rect().contains(QRect(w->mapTo(scroll->viewport(), QPoint(0, 0)), w->size()));
    };
    // Rows 39 and 79 are the bottoms of the two columns, so with row 0 at the top they stand for
    // the whole visible block.
    QVERIFY(inView(item(0)) && inView(item(39)) && inView(item(79)));
    QVERIFY(!inView(item(80)) && !inView(item(81)));

    // Selected from the model, the row is scrolled into view; clicked there, it is current.
    RunTool([this] { form_->FunctionSelectRadioGroup.SetItemIndex(81); });
    QVERIFY(scroll->verticalScrollBar()->value() > 0);
    QVERIFY(item(81)->isChecked());
    // Selecting 81 brings 80 into view as well, since the two are level; the click on 80 below
    // depends on that.
    QVERIFY(inView(item(80)) && inView(item(81)));
    QTest::mouseClick(item(80), Qt::LeftButton, {}, QPoint(6, item(80)->height() / 2));
    QCOMPARE(form_->FunctionSelectRadioGroup.ItemIndex(), 80);
    QVERIFY(CurrentCandidate == CandidateRowAt(80).Entry);

    QTest::mouseClick(Widget("BenchmarkButton"), Qt::LeftButton);
    QCOMPARE(failures_, QStringList());
    QCOMPARE(form_->ReportRichEdit.Count(), 1);
    // The report's second field is the last digit of the routine's address, so an address text
    // ending in 0 gives a line that starts with the name, a tab, 0 and a tab.
    const std::string address = AddressText(CandidateRowAt(80).Entry);
    const QString line = QString::fromStdString(form_->ReportRichEdit[0]);
    QVERIFY2(line.startsWith(QString("CharPos_Example_C_1\t%1\t").arg(QChar(address.back()))), qPrintable(line));
    // A benchmark that fails still adds a line, with "Exception" in it, so the line count alone
    // does not prove success.
    QVERIFY2(!line.contains("Exception"), qPrintable(line));
    QVERIFY(Widget<QPlainTextEdit>("ReportRichEdit")->toPlainText().startsWith("CharPos_Example_C_1\t"));

    // Without them the list is the eighty again, with no scrolling.
    window_.reset();
    // The window and then the form go while the added rows still exist; `added` is destroyed only
    // when the function returns.
    form_.reset();
  }
};

VIEW_TEST(CandidateListTest)
#include "CandidateListTest.moc"
