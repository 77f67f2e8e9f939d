// Save and Print: the save dialog's proposal, filter and columns, what is
// written as typed or not at all, the missing printer, and the print job.
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTreeView>
#include <algorithm>

#include "app/qt/ModelValues.h"
#include "app/qt/ReportActions.h"
#include "tests/qt/ViewTest.h"

// Drives the Save and Print buttons with simulated mouse clicks, while hooks set on the window's
// Actions stand in for the running dialog and for the lookup of the default printer. A dialog test
// sets its hook first, clicks, and then checks what the hook noted and what reached the disk. The
// hooks capture locals by reference, which holds because the click has run them by the time it
// returns. Window and form are new for each test function, so a hook set in one does not reach the
// next. The filter conversion is tested without a click, from a table of rows.
class ReportActionsTest : public QObject, public WindowFixture {
  Q_OBJECT

 private slots:
  void init() { MakeWindow(); }
  void cleanup() { EndWindow(); }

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
      // QCOMPARE and QVERIFY leave the enclosing function with a plain return, which a lambda
      // returning bool does not accept. This inner lambda returns nothing and is called at once.
      // After a failed check the hook still goes on to choose the file, and the failure stays
      // recorded.
      [&] {
        QCOMPARE(dialog.acceptMode(), QFileDialog::AcceptSave);
        QCOMPARE(dialog.nameFilters(), QStringList{"Text files (*.txt)"});
        QCOMPARE(QDir(dialog.directory()).absolutePath(), QDir(QCoreApplication::applicationDirPath()).absolutePath());
        QCOMPARE(QFileInfo(dialog.selectedFiles().value(0)).fileName(), FromModelText(form_->ResultsFileName));
        QVERIFY(!dialog.testOption(QFileDialog::DontConfirmOverwrite));
        QVERIFY(!dialog.testOption(QFileDialog::ReadOnly));
        QVERIFY(dialog.isSizeGripEnabled());
        // With a default suffix the dialog would complete a typed name that has no extension.
        QVERIFY(dialog.defaultSuffix().isEmpty());
      }();
      dialog.selectFile(chosen);
      return true;
    };
    QTest::mouseClick(Widget("SaveReportSpeedButton"), Qt::LeftButton);
    QVERIFY(asked);
    QFile saved(chosen);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    // Every line ends in CR LF, the last one too, and the tabs stay as they are. The file is
    // opened without the Text flag so that the line ends are compared byte for byte.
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
      // The hook takes the place of running the dialog, so it has to show it itself: the file list
      // has rows and column widths to measure only once it is on the screen.
      dialog.setDirectory(folder.path());
      dialog.show();
      // Leaving early keeps the list of names empty, so the comparison after the click fails
      // instead of passing unnoticed.
      if (!QTest::qWaitForWindowExposed(&dialog)) return false;
      auto* files = dialog.findChild<QTreeView*>("treeView");
      if (files == nullptr) return false;
      auto rows = [files] { return files->model()->rowCount(files->rootIndex()); };
      // The file model reads the folder in the background, so the rows arrive later. Three of the
      // four files are expected, as charpos.log does not match the filter. A timeout only warns
      // here; the comparison below then shows which names were listed.
      if (!QTest::qWaitFor([&] { return rows() == 3; }, 5000)) qWarning("the file list did not settle at 3 names");
      for (int r = 0; r < rows(); ++r) listed << files->model()->index(r, 0, files->rootIndex()).data().toString();
      nameColumn = files->header()->sectionSize(0);
      size = dialog.size();
      for (const QString& name : {longName, FromModelText(form_->ResultsFileName)})
        needed = std::max(needed, files->fontMetrics().horizontalAdvance(name));
      return false;
    };
    QTest::mouseClick(Widget("SaveReportSpeedButton"), Qt::LeftButton);
    // The sort compares character codes, so capitals come before small letters: CharPos, OLD,
    // notes.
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
      // Returning false stands for Cancel, although a file is selected.
      return false;
    };
    QTest::mouseClick(Widget("SaveReportSpeedButton"), Qt::LeftButton);
    QVERIFY(!QFile::exists(chosen));
    QVERIFY(QDir(folder.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
  }

  void printWithoutPrinterSaysSo() {
    QStringList messages;
    window_->ShowMessage = [&](const QString& m) { messages << m; };
    // A default-constructed QPrinterInfo is null, which is how Qt reports that there is no default
    // printer.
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
    // The title is expected as UTF-16 with the high byte first, after the byte order mark FE FF.
    // Each ASCII letter therefore follows a zero byte: C becomes 00 43.
    QByteArray title("/Title (\xFE\xFF");
    for (char c : QByteArray("CharPos Report")) title.append('\0').append(c);
    QVERIFY2(bytes.contains(title + ')'), bytes.left(400).constData());
    // The line break in the pattern keeps the page tree's "/Type /Pages" from being counted as a
    // page.
    QCOMPARE(bytes.count("/Type /Page\n"), 1);
  }

  void nameFiltersFromPairs_data() {
    QTest::addColumn<QString>("pairs");
    QTest::addColumn<QStringList>("filters");
    QTest::newRow("the save dialog's") << QString(SaveDialogFilter) << QStringList{"Text files (*.txt)"};
    QTest::newRow("no shown patterns") << QString("All|*") << QStringList{"All (*)"};
    // Patterns that differ only in case are shown once: *.log;*.LOG becomes (*.log).
    QTest::newRow("two pairs") << QString("Text (*.txt)|*.txt|Logs|*.log;*.LOG")
                               << QStringList{"Text (*.txt)", "Logs (*.log)"};
    // A pattern missing from the description is added inside its parentheses, because Qt filters
    // by what stands there.
    QTest::newRow("a pattern not shown joins") << QString("Text (*.txt)|*.doc")
                                               << QStringList{"Text (*.txt *.doc)"};
    // A description with no pattern after it makes no filter.
    QTest::newRow("dangling description") << QString("Text (*.txt)") << QStringList{};
  }
  void nameFiltersFromPairs() {
    QFETCH(QString, pairs);
    QFETCH(QStringList, filters);
    QCOMPARE(NameFiltersFromPairs(pairs), filters);
  }
};

VIEW_TEST(ReportActionsTest)
#include "ReportActionsTest.moc"
