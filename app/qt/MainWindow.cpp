#include "app/qt/MainWindow.h"

#include <QApplication>
#include <QButtonGroup>
#include <cmath>
#include <QChart>
#include <QChartView>
#include <QCoreApplication>
#include <QFileDialog>
#include <QFont>
#include <QFrame>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QMessageBox>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTextDocument>
#include <QTextOption>
#include <QToolButton>
#include <QTreeView>
#include <QValueAxis>
#include <algorithm>
#include <exception>

#include "candidates/CandidateRegistry.h"
#include "platform/X87.h"
#include "report/SaveFolder.h"

namespace {

// Back into Qt from the tool's code: the x87 control word and MXCSR Qt
// expects.
class ToolkitScope : public X87ControlWordScope {
 public:
  ToolkitScope() : X87ControlWordScope(DefaultControlWord) {}

 private:
  DefaultMxcsrScope mxcsr_;
};

QString WindowFontFamily() { return QStringLiteral("MS Sans Serif"); }
QString PaneFontFamily() { return QStringLiteral("Times New Roman"); }
// The candidate list's 136-pixel columns hold names of up to twenty-one
// characters, too wide for the window font: the narrow twin of the window's
// sans-serif font keeps its height and lets every name be read to its copy letter.
QString ListFontFamily() { return QStringLiteral("Liberation Sans Narrow"); }
constexpr int WindowFontPixels = 11;
constexpr int SmallestListFontPixels = 6;

// The window names two fonts of the other platform; their metric twins stand
// in where they are not installed.
void InstallFontFallbacks() {
  QFont::insertSubstitutions(WindowFontFamily(), {QStringLiteral("Liberation Sans"), QStringLiteral("Arial"),
                                                  QStringLiteral("DejaVu Sans")});
  QFont::insertSubstitutions(PaneFontFamily(), {QStringLiteral("Liberation Serif"), QStringLiteral("DejaVu Serif")});
}

QFont PixelFont(const QString& family, int pixels) {
  QFont font(family);
  font.setPixelSize(pixels);
  font.setStyleHint(family == PaneFontFamily() ? QFont::Serif : QFont::SansSerif);
  return font;
}

QRect ToRect(const TBounds& b) { return QRect(b.Left, b.Top, b.Width, b.Height); }

// 0x00BBGGRR, or a system colour when the top byte is set.
QColor ToQColor(TColor color, const QPalette& palette) {
  if ((color & 0xFF000000u) != 0) {
    if (color == clInfoBk) return palette.color(QPalette::ToolTipBase);
    if (color == clBtnFace) return palette.color(QPalette::Button);
    return palette.color(QPalette::Base);
  }
  return QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
}

// The two tool-bar pictures, drawn rather than loaded so the program needs no
// resource files: a floppy disk and a printer.
QIcon SaveIcon() {
  QPixmap pm(16, 16);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setPen(QColor(0, 0, 0));
  p.setBrush(QColor(0, 0, 128));
  p.drawRect(1, 1, 13, 13);
  p.setBrush(Qt::white);
  p.drawRect(4, 2, 7, 5);
  p.setBrush(QColor(192, 192, 192));
  p.drawRect(4, 10, 7, 4);
  return QIcon(pm);
}

QIcon PrintIcon() {
  QPixmap pm(16, 16);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setPen(QColor(0, 0, 0));
  p.setBrush(Qt::white);
  p.drawRect(4, 1, 7, 5);
  p.setBrush(QColor(192, 192, 192));
  p.drawRect(1, 6, 13, 6);
  p.setBrush(Qt::white);
  p.drawRect(4, 10, 7, 4);
  p.setPen(QColor(0, 160, 0));
  p.drawPoint(12, 8);
  return QIcon(pm);
}

// The wait cursor for as long as the scope lasts, also when it is left by a failure.
class BusyCursor {
 public:
  BusyCursor() {
    ToolkitScope scope;
    QApplication::setOverrideCursor(Qt::WaitCursor);
  }
  ~BusyCursor() {
    ToolkitScope scope;
    QApplication::restoreOverrideCursor();
  }
  BusyCursor(const BusyCursor&) = delete;
  BusyCursor& operator=(const BusyCursor&) = delete;
};

class PostedMessageEvent : public QEvent {
 public:
  explicit PostedMessageEvent(unsigned message) : QEvent(MainWindow::PostedMessageEventType()), Message(message) {}
  const unsigned Message;
};

}  // namespace

QString FromModelText(const std::string& text) {
  return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

std::string ToModelText(const QString& text) {
  const QByteArray bytes = text.toLatin1();
  return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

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

QPoint PlaceOnScreen(const QRect& available, const QSize& frame) {
  return QPoint(available.left() + std::max(0, (available.width() - frame.width()) / 2),
                available.top() + std::max(0, (available.height() - frame.height()) / 2));
}

QFont FontThatFits(const QStringList& texts, int width, const QFont& preferred, const QFont& fallback) {
  auto fits = [&texts, width](const QFont& font) {
    const QFontMetrics metrics(font);
    return std::all_of(texts.begin(), texts.end(),
                       [&metrics, width](const QString& t) { return metrics.horizontalAdvance(t) <= width; });
  };
  if (fits(preferred)) return preferred;
  QFont font = fallback;
  const int pixels = fallback.pixelSize() > 0 ? fallback.pixelSize() : QFontInfo(fallback).pixelSize();
  for (int size = pixels; size > SmallestListFontPixels; --size) {
    font.setPixelSize(size);
    if (fits(font)) return font;
  }
  font.setPixelSize(SmallestListFontPixels);
  return font;
}

QEvent::Type MainWindow::PostedMessageEventType() {
  static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
  return type;
}

MainWindow::MainWindow(TMainForm& form, QWidget* parent) : QWidget(parent), form_(form) {
  InstallFontFallbacks();
  ShowFailure = [this](const QString& message) {
    QMessageBox box(QMessageBox::Critical, QCoreApplication::applicationName(), message, QMessageBox::Ok, this);
    box.exec();
  };
  ShowMessage = [this](const QString& message) {
    QMessageBox box(QMessageBox::Information, QCoreApplication::applicationName(), message, QMessageBox::Ok, this);
    box.exec();
  };
  ExecSaveDialog = [](QFileDialog& dialog) { return dialog.exec() == QDialog::Accepted; };
  DefaultPrinter = [] { return QPrinterInfo::defaultPrinter(); };

  setObjectName(QStringLiteral("MainForm"));
  setFont(PixelFont(WindowFontFamily(), WindowFontPixels));
  setWindowTitle(FromModelText(form_.Caption()));
  // Every control has its fixed place: a larger window would only add empty
  // space, a smaller one would cut controls off.
  setFixedSize(TMainForm::ClientWidth, TMainForm::ClientHeight);
  BuildWidgets();
  ConnectModel();
  InstallFormHooks();
}

MainWindow::~MainWindow() {
  // The model outlives the view: leave no hook pointing at destroyed widgets.
  for (TEdit* e : form_.Edits()) e->OnChange = nullptr;
  for (TLabel* l : form_.Labels()) l->OnChange = nullptr;
  for (TButton* b : form_.Buttons()) b->OnChange = nullptr;
  form_.FunctionSelectRadioGroup.OnChange = nullptr;
  form_.ReportRichEdit.OnChange = nullptr;
  for (TLineSeries* s : {&form_.Series1, &form_.Series2, &form_.Series3}) s->OnChange = nullptr;
  form_.OnRepaint = nullptr;
  form_.OnCaptionChange = nullptr;
  form_.OnPostMessage = nullptr;
  form_.Shell = {};
}

void MainWindow::BuildWidgets() {
  auto place = [](QWidget* w, const TControl& c) {
    w->setObjectName(QString::fromStdString(c.Name));
    w->setGeometry(ToRect(c.Bounds));
  };

  panel_ = new QFrame(this);
  place(panel_, form_.Panel1);
  panel_->setFrameShape(QFrame::Panel);
  panel_->setFrameShadow(QFrame::Raised);

  struct Glyph {
    TButton& Button;
    QIcon Icon;
    const char* Tip;
  };
  for (const Glyph& g : {Glyph{form_.SaveReportSpeedButton, SaveIcon(), "Save the report"},
                         Glyph{form_.PrintSpeedButton, PrintIcon(), "Print the report"}}) {
    auto* b = new QToolButton(panel_);
    place(b, g.Button);
    b->setIcon(g.Icon);
    b->setAutoRaise(true);
    b->setToolTip(QString::fromLatin1(g.Tip));
    b->setFocusPolicy(Qt::NoFocus);  // a speed button takes no focus
  }

  // The radio group lays its items out column by column, like the window
  // library: rows = items / columns rounded up, equal column widths.
  radioGroup_ = new QGroupBox(FromModelText(form_.FunctionSelectRadioGroup.Caption()), this);
  place(radioGroup_, form_.FunctionSelectRadioGroup);
  radioButtons_ = new QButtonGroup(radioGroup_);
  radioButtons_->setExclusive(true);
  MirrorRadioGroup();

  for (TLabel* l : form_.Labels()) {
    auto* w = new QLabel(FromModelText(l->Caption()), this);
    place(w, *l);
    w->adjustSize();
  }

  pane_ = new QPlainTextEdit(this);
  place(pane_, form_.ReportRichEdit);
  pane_->setReadOnly(true);
  pane_->setLineWrapMode(QPlainTextEdit::NoWrap);
  pane_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  pane_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  pane_->setFocusPolicy(Qt::ClickFocus);  // not in the tab order
  pane_->setFont(PixelFont(PaneFontFamily(), 13));
  pane_->document()->setDefaultFont(pane_->font());
  {
    QPalette p = pane_->palette();
    p.setColor(QPalette::Base, p.color(QPalette::ToolTipBase));
    p.setColor(QPalette::Text, p.color(QPalette::ToolTipText));
    pane_->setPalette(p);
  }
  MirrorReportPane();

  for (TButton* b : form_.Buttons()) {
    if (b == &form_.SaveReportSpeedButton || b == &form_.PrintSpeedButton) continue;
    auto* w = new QPushButton(FromModelText(b->Caption()), this);
    place(w, *b);
    w->setAutoDefault(false);
    if (b == &form_.CloseBitBtn) w->setIcon(style()->standardIcon(QStyle::SP_DialogCloseButton));
  }

  // The chart: no title, no legend, white back wall, y from 0, three red
  // line series without markers, each line drawn in its points' colour.
  chart_ = new QChart();
  chart_->legend()->hide();
  chart_->setTitle(QString());
  chart_->setBackgroundRoundness(0);
  chart_->setBackgroundBrush(palette().color(QPalette::Button));
  chart_->setPlotAreaBackgroundBrush(Qt::white);
  chart_->setPlotAreaBackgroundVisible(true);
  chart_->setMargins(QMargins(4, 4, 4, 4));
  chart_->setAnimationOptions(QChart::NoAnimation);
  axisX_ = new QValueAxis(chart_);
  axisY_ = new QValueAxis(chart_);
  for (QValueAxis* a : {axisX_, axisY_}) {
    a->setLabelsFont(font());
    a->setLabelFormat(QStringLiteral("%.0f"));
  }
  chart_->addAxis(axisX_, Qt::AlignBottom);
  chart_->addAxis(axisY_, Qt::AlignLeft);
  for (TLineSeries* s : {&form_.Series1, &form_.Series2, &form_.Series3}) {
    auto* series = new QLineSeries(chart_);
    series->setObjectName(QString::fromStdString(s->Name));
    series->setColor(ToQColor(clRed, palette()));
    series->setPointsVisible(false);
    chart_->addSeries(series);
    series->attachAxis(axisX_);
    series->attachAxis(axisY_);
    series_.push_back(series);
    seriesShown_.push_back(0);
  }
  chartView_ = new QChartView(chart_, this);
  place(chartView_, form_.Chart1);
  chartView_->setFrameShape(QFrame::NoFrame);
  chartView_->setFocusPolicy(Qt::NoFocus);
  for (int i = 0; i < 3; ++i) MirrorSeries(i);

  for (TEdit* e : form_.Edits()) {
    auto* w = new QLineEdit(this);
    place(w, *e);
    MirrorEdit(*e, w);
  }
}

QWidget* MainWindow::ControlWidget(const std::string& name) const {
  return findChild<QWidget*>(QString::fromStdString(name));
}

void MainWindow::ConnectModel() {
  for (TEdit* e : form_.Edits()) {
    auto* w = qobject_cast<QLineEdit*>(ControlWidget(e->Name));
    e->OnChange = [this, e, w] { MirrorEdit(*e, w); };
    // Typing into a display field only changes what it shows; nothing reads it.
    connect(w, &QLineEdit::textEdited, this, [this, e](const QString& text) {
      RunHandler([e, model = ToModelText(text)] { e->SetText(model); });
    });
  }
  for (TLabel* l : form_.Labels()) {
    auto* w = qobject_cast<QLabel*>(ControlWidget(l->Name));
    l->OnChange = [this, l, w] {
      ToolkitScope scope;
      w->setText(FromModelText(l->Caption()));
      w->adjustSize();
      MarkDirty(w);
    };
  }
  for (TButton* b : form_.Buttons()) {
    auto* w = qobject_cast<QAbstractButton*>(ControlWidget(b->Name));
    if (b != &form_.SaveReportSpeedButton && b != &form_.PrintSpeedButton) {
      b->OnChange = [this, b, w] {
        ToolkitScope scope;
        w->setText(FromModelText(b->Caption()));
        MarkDirty(w);
      };
    }
    if (b == &form_.SaveReportSpeedButton)
      connect(w, &QAbstractButton::clicked, this, [this] { SaveReport(); });
    else if (b == &form_.PrintSpeedButton)
      connect(w, &QAbstractButton::clicked, this, [this] { PrintReport(); });
    else if (b == &form_.CloseBitBtn)
      connect(w, &QAbstractButton::clicked, this, [this] { close(); });
    else
      connect(w, &QAbstractButton::clicked, this, [this, b] { RunCommand([b] { b->Click(); }); });
  }
  form_.FunctionSelectRadioGroup.OnChange = [this] { MirrorRadioGroup(); };
  connect(radioButtons_, &QButtonGroup::idClicked, this,
          [this](int id) { RunCommand([this, id] { form_.FunctionSelectRadioGroup.SetItemIndex(id); }); });
  form_.ReportRichEdit.OnChange = [this] { MirrorReportPane(); };
  form_.Series1.OnChange = [this] { MirrorSeries(0); };
  form_.Series2.OnChange = [this] { MirrorSeries(1); };
  form_.Series3.OnChange = [this] { MirrorSeries(2); };
}

void MainWindow::InstallFormHooks() {
  form_.OnCaptionChange = [this] {
    ToolkitScope scope;
    setWindowTitle(FromModelText(form_.Caption()));
  };
  form_.OnRepaint = [this] { RepaintNow(); };
  form_.OnPostMessage = [this](unsigned message) {
    QCoreApplication::postEvent(this, new PostedMessageEvent(message));
  };
  form_.Shell.Show = [this] {
    ToolkitScope scope;
    show();
    // The offscreen platform has no stacking order and complains when asked.
    if (QGuiApplication::platformName() != QLatin1String("offscreen")) raise();
  };
  form_.Shell.Disable = [this] {
    ToolkitScope scope;
    setEnabled(false);
  };
  form_.Shell.ProcessMessages = [] {
    ToolkitScope scope;
    QCoreApplication::processEvents();
  };
  form_.Shell.Enable = [this] {
    ToolkitScope scope;
    setEnabled(true);
  };
  // Ends the program without taking more input: the loop returns at once
  // with the code and the program's clean-up runs after it.
  form_.Shell.Terminate = [](int exitCode) {
    ToolkitScope scope;
    QCoreApplication::exit(exitCode);
  };
}

bool MainWindow::RunTool(const std::function<void()>& handler, QString& failure) {
  X87ControlWordScope tool(ToolControlWord);
  try {
    handler();
    return true;
  } catch (const std::exception& e) {
    failure = QString::fromLocal8Bit(e.what());
  } catch (...) {
    failure = QStringLiteral("Unknown failure");
  }
  return false;
}

void MainWindow::ShowFailureMessage(const QString& failure) {
  if (!ShowFailure) return;
  ToolkitScope scope;
  ShowFailure(failure);
}

void MainWindow::RunHandler(const std::function<void()>& handler) {
  QString failure;
  if (!RunTool(handler, failure)) ShowFailureMessage(failure);
}

void MainWindow::RunCommand(const std::function<void()>& handler) {
  QString failure;
  bool done;
  {
    BusyCursor busy;
    done = RunTool(handler, failure);
  }
  // The message box takes input: the wait cursor is gone by then.
  if (!done) ShowFailureMessage(failure);
}

bool MainWindow::event(QEvent* e) {
  if (e->type() == PostedMessageEventType()) {
    const unsigned message = static_cast<PostedMessageEvent*>(e)->Message;
    if (message == TMainForm::BatchRunMessage) RunCommand([this] { form_.BatchRunMessageHandler(); });
    return true;
  }
  return QWidget::event(e);
}

void MainWindow::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  // The tool bar is aligned to the top edge and spans the window.
  if (panel_) panel_->setGeometry(0, 0, width(), form_.Panel1.Bounds.Height);
}

void MainWindow::CenterOnDesktop() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) return;
  // A window's position is that of its frame; the frame's margins are known
  // once the window manager has framed it, and taken as zero before.
  const QSize frame = frameGeometry().size().expandedTo(size());
  move(PlaceOnScreen(screen->availableGeometry(), frame));
}

void MainWindow::MarkDirty(QWidget* w) {
  w->update();
  dirty_.insert(w);
}

void MainWindow::RepaintNow() {
  ToolkitScope scope;
  // Paints what changed since the last repaint, synchronously; repaint() does
  // not run the event loop, so input given meanwhile waits.
  for (QWidget* w : dirty_) {
    if (w != chartView_)
      w->repaint();
    else if (chartAllDirty_)
      chartView_->viewport()->repaint();
    else
      chartView_->viewport()->repaint(chartDirty_);
  }
  dirty_.clear();
  chartAllDirty_ = false;
  chartDirty_ = QRegion();
}

void MainWindow::MirrorEdit(const TEdit& edit, QLineEdit* w) {
  ToolkitScope scope;
  const QString text = FromModelText(edit.Text());
  if (w->text() != text) {
    w->setText(text);
    // Show a text that is too long for its field from its start (the sample
    // string's "a" is at its seventh character), not from its end.
    w->setCursorPosition(0);
  }
  QPalette p = w->palette();
  p.setColor(QPalette::Base, ToQColor(edit.Color(), palette()));
  p.setColor(QPalette::Text, palette().color(QPalette::ToolTipText));
  w->setPalette(p);
  MarkDirty(w);
}

namespace {

// The top of row `row` when `rows` rows share `height` pixels evenly.
int RowTop(int row, int rows, int height) { return row * height / rows; }

}  // namespace

void MainWindow::MirrorRadioGroup() {
  ToolkitScope scope;
  const TRadioGroup& group = form_.FunctionSelectRadioGroup;
  const auto& items = group.Items();
  radioGroup_->setTitle(FromModelText(group.Caption()));
  bool rebuilt = false;
  if (items.size() != radioItems_.size()) {
    for (QRadioButton* b : radioItems_) delete b;
    radioItems_.clear();
    delete radioScroll_;
    radioScroll_ = nullptr;
    const int count = static_cast<int>(items.size());
    const int columns = std::max(1, group.Columns);
    // The group is laid out for the eighty built-in rows; rows a user loaded
    // continue below them, column by column again, and the list scrolls.
    const int fitted = std::min(count, CandidateCount);
    const int rows = std::max(1, (fitted + columns - 1) / columns);
    const int extra = count - fitted;
    const int extraRows = (extra + columns - 1) / columns;
    const int top = QFontMetrics(radioGroup_->font()).height() + 2;
    const int rowHeight = std::max(1, (group.Bounds.Height - top - 5) / rows);
    QWidget* parent = radioGroup_;
    int left = 8;
    int firstTop = top;
    int columnWidth = (group.Bounds.Width - 10) / columns;
    int visibleHeight = 0;  // of the scrolling area, when there is one
    if (extra > 0) {
      radioScroll_ = new QScrollArea(radioGroup_);
      radioScroll_->setObjectName(QString::fromStdString(group.Name) + QStringLiteral("Scroll"));
      radioScroll_->setFrameShape(QFrame::NoFrame);
      radioScroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
      radioScroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
      radioScroll_->setGeometry(2, top, group.Bounds.Width - 4, group.Bounds.Height - top - 3);
      radioScroll_->setFocusPolicy(Qt::NoFocus);
      auto* content = new QWidget;
      const int width = radioScroll_->width() - radioScroll_->verticalScrollBar()->sizeHint().width();
      // The forty rows fill the visible part exactly, so the rows after them
      // start right below it.
      visibleHeight = radioScroll_->height();
      content->resize(width, RowTop(rows + extraRows, rows, visibleHeight));
      radioScroll_->setWidget(content);
      radioScroll_->viewport()->setAutoFillBackground(false);
      content->setAutoFillBackground(false);
      radioScroll_->verticalScrollBar()->setSingleStep(rowHeight);
      parent = content;
      left = 6;
      firstTop = 0;
      columnWidth = (width - 8) / columns;
    }
    for (int i = 0; i < count; ++i) {
      auto* b = new QRadioButton(parent);
      b->setObjectName(QString::fromStdString(group.Name) + QStringLiteral("Item%1").arg(i));
      const int column = i < fitted ? i / rows : (i - fitted) / extraRows;
      const int row = i < fitted ? i % rows : rows + (i - fitted) % extraRows;
      if (visibleHeight > 0) {
        const int y = RowTop(row, rows, visibleHeight);
        b->setGeometry(left + column * columnWidth, y, columnWidth, RowTop(row + 1, rows, visibleHeight) - y);
      } else {
        b->setGeometry(left + column * columnWidth, firstTop + row * rowHeight, columnWidth, rowHeight);
      }
      radioButtons_->addButton(b, i);
      radioItems_.push_back(b);
      b->show();
    }
    if (radioScroll_) radioScroll_->show();
    rebuilt = true;
  }
  if (rebuilt && !radioItems_.empty()) {
    QStringList texts;
    for (const auto& item : items) texts << FromModelText(item);
    // The room beside the radio circle, as the style lays the item out.
    QStyleOptionButton option;
    option.initFrom(radioItems_.front());
    const int room = radioItems_.front()->style()->subElementRect(QStyle::SE_RadioButtonContents, &option,
                                                                  radioItems_.front()).width();
    const QFont listFont =
        FontThatFits(texts, room, PixelFont(ListFontFamily(), WindowFontPixels), radioGroup_->font());
    for (QRadioButton* b : radioItems_) b->setFont(listFont);
  }
  for (size_t i = 0; i < items.size(); ++i) {
    const QString text = FromModelText(items[i]);
    if (rebuilt || radioItems_[i]->text() != text) radioItems_[i]->setText(text);
  }
  const int index = group.ItemIndex();
  if (index >= 0 && index < static_cast<int>(radioItems_.size())) {
    radioItems_[index]->setChecked(true);
    // A row selected by a run (Validate All, say) is brought into view.
    if (radioScroll_) radioScroll_->ensureWidgetVisible(radioItems_[index], 0, 0);
  } else if (QAbstractButton* checked = radioButtons_->checkedButton()) {
    radioButtons_->setExclusive(false);
    checked->setChecked(false);
    radioButtons_->setExclusive(true);
  }
  MarkDirty(radioGroup_);
}

void MainWindow::MirrorReportPane() {
  ToolkitScope scope;
  const TReportPane& model = form_.ReportRichEdit;
  if (model.TabStops() != tabStopsShown_) {
    // Tab stops are given in points.
    QTextOption option = pane_->document()->defaultTextOption();
    QList<QTextOption::Tab> tabs;
    const qreal pixelsPerPoint = pane_->logicalDpiX() / 72.0;
    for (int points : model.TabStops()) tabs.append(QTextOption::Tab(points * pixelsPerPoint, QTextOption::LeftTab));
    option.setTabs(tabs);
    pane_->document()->setDefaultTextOption(option);
    tabStopsShown_ = model.TabStops();
  }
  const auto& lines = model.Lines();
  // Most changes append a line: add only those, rewrite the rest.
  const bool appended = lines.size() >= paneShown_.size() && std::equal(paneShown_.begin(), paneShown_.end(), lines.begin());
  if (appended && !paneShown_.empty()) {
    for (size_t i = paneShown_.size(); i < lines.size(); ++i) pane_->appendPlainText(FromModelText(lines[i]));
  } else if (!appended || lines.size() != paneShown_.size()) {
    QStringList all;
    for (const auto& line : lines) all << FromModelText(line);
    pane_->setPlainText(all.join(QLatin1Char('\n')));
  }
  paneShown_ = lines;
  MarkDirty(pane_);
}

void MainWindow::MirrorSeries(int index) {
  ToolkitScope scope;
  const TLineSeries& model = *std::vector<const TLineSeries*>{&form_.Series1, &form_.Series2, &form_.Series3}[index];
  QLineSeries* series = series_[index];
  const auto& points = model.Points();
  bool redraw = false;
  size_t firstNew = points.size();
  if (points.size() < seriesShown_[index]) {
    series->clear();
    seriesShown_[index] = 0;
    redraw = true;
  }
  if (points.size() > seriesShown_[index]) {
    firstNew = seriesShown_[index];
    QList<QPointF> added;
    for (size_t i = firstNew; i < points.size(); ++i) added.append(QPointF(points[i].X, points[i].Y));
    series->append(added);
    seriesShown_[index] = points.size();
  }
  // The series' own colour is red; a line is drawn in its points' colour.
  const QColor colour = points.empty() ? ToQColor(clRed, palette()) : ToQColor(points.back().Color, palette());
  if (series->color() != colour) {
    series->setColor(colour);
    redraw = true;
  }
  if (UpdateAxes()) redraw = true;
  // The benchmark adds one point and repaints, 255 times a run: as long as the
  // axes stay, only the new piece of line needs painting.
  if (redraw)
    chartAllDirty_ = true;
  else if (firstNew < points.size())
    chartDirty_ += SegmentRect(index, firstNew == 0 ? 0 : firstNew - 1);
  MarkDirty(chartView_);
}

QRect MainWindow::SegmentRect(int index, size_t from) const {
  const QList<QPointF> points = series_[index]->points();
  double left = 0, top = 0, right = 0, bottom = 0;
  for (qsizetype i = static_cast<qsizetype>(from); i < points.size(); ++i) {
    const QPointF at = chartView_->mapFromScene(chart_->mapToPosition(points[i], series_[index]));
    const bool first = i == static_cast<qsizetype>(from);
    left = first ? at.x() : std::min(left, at.x());
    right = first ? at.x() : std::max(right, at.x());
    top = first ? at.y() : std::min(top, at.y());
    bottom = first ? at.y() : std::max(bottom, at.y());
  }
  // Room for the pen's width, its joins and its antialiased edge.
  const int pen = static_cast<int>(std::ceil(series_[index]->pen().widthF())) + 2;
  return QRect(QPoint(static_cast<int>(std::floor(left)) - pen, static_cast<int>(std::floor(top)) - pen),
               QPoint(static_cast<int>(std::ceil(right)) + pen, static_cast<int>(std::ceil(bottom)) + pen));
}

// Ranges that change rarely while a run adds points: the horizontal axis ends
// at the next multiple of 50, the vertical one at the next 1, 2 or 5 times a
// power of ten, so a repaint seldom has to redraw the whole chart.
bool MainWindow::UpdateAxes() {
  bool any = false;
  double minX = 0, maxX = 0, maxY = 0;
  for (const TLineSeries* s : {&form_.Series1, &form_.Series2, &form_.Series3}) {
    for (const auto& p : s->Points()) {
      if (!any) {
        minX = maxX = p.X;
        maxY = p.Y;
        any = true;
      }
      minX = std::min(minX, p.X);
      maxX = std::max(maxX, p.X);
      maxY = std::max(maxY, p.Y);
    }
  }
  // The vertical axis starts at 0 whatever the values; the rest follows them.
  // Whole-number labels: an empty chart gets a range they can show.
  if (!any || maxX <= minX) maxX = minX + 10;
  if (maxY <= 0) maxY = 10;
  const double topX = minX + std::ceil((maxX - minX) / 50) * 50;
  // 1, 2 or 5 times a power of ten: a run whose figures grow with the string
  // length changes the vertical range a few times, not at every few points.
  const double decade = std::pow(10.0, std::floor(std::log10(maxY)));
  const double topY = maxY <= decade ? decade : maxY <= 2 * decade ? 2 * decade : maxY <= 5 * decade ? 5 * decade : 10 * decade;
  if (axisX_->min() == minX && axisX_->max() == topX && axisY_->min() == 0 && axisY_->max() == topY) return false;
  axisX_->setRange(minX, topX);
  axisY_->setRange(0, topY);
  return true;
}

void MainWindow::SaveReport() {
  QFileDialog dialog(this);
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
  RunCommand([this, fileName] { form_.SaveReportTo(fileName); });
}

void MainWindow::PrintReport() {
  const QPrinterInfo printerInfo = DefaultPrinter();
  if (printerInfo.isNull()) {
    if (ShowMessage) ShowMessage(QStringLiteral("No printer is installed, so the report cannot be printed."));
    return;
  }
  // Screen resolution: the tab stops and the pixel-sized font then mean on
  // paper what they mean in the pane.
  QPrinter printer(printerInfo, QPrinter::ScreenResolution);
  PrintReportOn(printer);
}

void MainWindow::PrintReportOn(QPrinter& printer) {
  std::string text;
  bool ok = false;
  RunHandler([this, &text, &ok] {
    text = form_.PrintText();
    ok = true;
  });
  if (!ok) return;
  printer.setDocName(QString::fromLatin1(TMainForm::PrintJobTitle));
  QTextDocument document;
  document.setDefaultFont(pane_->font());
  document.setDefaultTextOption(pane_->document()->defaultTextOption());
  document.setPlainText(FromModelText(text));
  {
    BusyCursor busy;
    document.print(&printer);
  }
  if (printer.printerState() == QPrinter::Error && ShowFailure) ShowFailure(QStringLiteral("Printing failed"));
}
