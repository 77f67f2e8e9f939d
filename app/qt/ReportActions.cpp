#include "app/qt/ReportActions.h"

#include <QDialog>
#include <QFileDialog>
#include <QHeaderView>
#include <QList>
#include <QPrinter>
#include <QRegularExpression>
#include <QSplitter>
#include <QTextDocument>
#include <QTreeView>
#include <algorithm>
#include <string>

#include "app/MainForm.h"
#include "app/qt/ModelValues.h"
#include "app/qt/ReportPaneView.h"
#include "app/qt/RunBoundary.h"
#include "report/SaveFolder.h"

QStringList NameFiltersFromPairs(const QString& pairs) {
  // "description|pattern|description|pattern": Qt takes the patterns from the
  // last parentheses of the description, so a pattern of the pair joins what
  // the description shows unless it is there already. The dialog matches
  // without regard to case, so "*.TXT" is already there as "*.txt".
  auto listed = [](const QStringList& all, const QString& pattern) {
    return std::any_of(all.begin(), all.end(),
                       [&pattern](const QString& p) { return p.compare(pattern, Qt::CaseInsensitive) == 0; });
  };
  QStringList filters;
  const QStringList parts = pairs.split(QLatin1Char('|'));
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    QString description = parts[i].trimmed();
    QStringList patterns;
    static const QRegularExpression shown(QStringLiteral("\\(([^()]*)\\)\\s*$"));
    const QRegularExpressionMatch match = shown.match(description);
    if (match.hasMatch()) {
      patterns = match.captured(1).split(QLatin1Char(' '), Qt::SkipEmptyParts);
      description = description.left(match.capturedStart()).trimmed();
    }
    for (const QString& p : parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts))
      if (!listed(patterns, p)) patterns << p;
    filters << description + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
  }
  return filters;
}

ReportActions::ReportActions(TMainForm& form, QWidget& window, RunBoundary& boundary, const ReportPaneView& pane,
                             const MessageDisplay& showFailure, const MessageDisplay& showMessage)
    : form_(form),
      window_(window),
      boundary_(boundary),
      pane_(pane),
      showFailure_(showFailure),
      showMessage_(showMessage) {
  ExecSaveDialog = [](QFileDialog& dialog) { return dialog.exec() == QDialog::Accepted; };
  DefaultPrinter = [] { return QPrinterInfo::defaultPrinter(); };
}

void ReportActions::SaveReport() {
  QFileDialog dialog(&window_);
  dialog.setObjectName(QStringLiteral("SaveDialog"));
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setOption(QFileDialog::DontUseNativeDialog, true);
  dialog.setOption(QFileDialog::DontConfirmOverwrite, false);  // ask before overwriting
  dialog.setOption(QFileDialog::ReadOnly, false);
  dialog.setSizeGripEnabled(true);
  dialog.setViewMode(QFileDialog::Detail);
  // Qt's dialog opens at the size and column widths it kept from its last use,
  // which elide the long report names: the name column takes what the size,
  // date and type columns leave, and the places list keeps its names whole.
  dialog.resize(SaveDialogWidth, SaveDialogHeight);
  if (auto* files = dialog.findChild<QTreeView*>(QStringLiteral("treeView"))) {
    QHeaderView* header = files->header();
    header->setStretchLastSection(false);
    for (int column = 0; column < header->count(); ++column)
      header->setSectionResizeMode(column, column == 0 ? QHeaderView::Stretch : QHeaderView::ResizeToContents);
  }
  if (auto* splitter = dialog.findChild<QSplitter*>(QStringLiteral("splitter")))
    splitter->setSizes({SaveDialogWidth / 8, SaveDialogWidth - SaveDialogWidth / 8});
  dialog.setNameFilters(NameFiltersFromPairs(QString::fromLatin1(SaveDialogFilter)));
  dialog.setDefaultSuffix(QString());  // the name is used as typed
  // The program's folder, unless the user may not write there or it is where
  // the system keeps its programs (see SaveFolder.h).
  dialog.setDirectory(QString::fromLocal8Bit(ProposedSaveFolder()));
  dialog.selectFile(FromModelText(form_.ResultsFileName));
  if (!ExecSaveDialog(dialog)) return;
  const QStringList chosen = dialog.selectedFiles();
  if (chosen.isEmpty()) return;
  const std::string fileName = chosen.first().toLocal8Bit().toStdString();
  boundary_.RunCommand([this, fileName] { form_.SaveReportTo(fileName); });
}

void ReportActions::PrintReport() {
  const QPrinterInfo printerInfo = DefaultPrinter();
  if (printerInfo.isNull()) {
    if (showMessage_) showMessage_(QStringLiteral("No printer is installed, so the report cannot be printed."));
    return;
  }
  // Screen resolution: the tab stops and the pixel-sized font then mean on
  // paper what they mean in the pane.
  QPrinter printer(printerInfo, QPrinter::ScreenResolution);
  PrintReportOn(printer);
}

void ReportActions::PrintReportOn(QPrinter& printer) {
  std::string text;
  bool ok = false;
  boundary_.RunHandler([this, &text, &ok] {
    text = form_.PrintText();
    ok = true;
  });
  if (!ok) return;
  printer.setDocName(QString::fromLatin1(TMainForm::PrintJobTitle));
  QTextDocument document;
  pane_.FormatLikePane(document);
  document.setPlainText(FromModelText(text));
  {
    BusyCursor busy;
    document.print(&printer);
  }
  if (printer.printerState() == QPrinter::Error && showFailure_) showFailure_(QStringLiteral("Printing failed"));
}
