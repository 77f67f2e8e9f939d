// The report pane showing the lines the commands add and Clear removes.
#include <QPlainTextEdit>

#include "tests/qt/ViewTest.h"

// Clicks Validate and Clear and checks that the form's list of lines and the text box on the
// screen agree afterwards. Both sides are read, since a line could reach the form without being
// shown.
class ReportPaneViewTest : public QObject, public WindowFixture {
  Q_OBJECT

 private slots:
  void init() { MakeWindow(); }
  void cleanup() { EndWindow(); }

  void validateWithIndexZeroAddsPassedLine() {
    // The expected line belongs to the first entry of the list, so the selection is checked before
    // the click.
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
    // Checked before the click, so that the empty pane afterwards is Clear's doing.
    QCOMPARE(Widget<QPlainTextEdit>("ReportRichEdit")->toPlainText(), QString("a\t1\t300\nb\t2\t120"));
    QTest::mouseClick(Widget("ClearButton"), Qt::LeftButton);
    QCOMPARE(form_->ReportRichEdit.Count(), 0);
    QVERIFY(Widget<QPlainTextEdit>("ReportRichEdit")->toPlainText().isEmpty());
  }
};

VIEW_TEST(ReportPaneViewTest)
#include "ReportPaneViewTest.moc"
