/*
 * Builds a Qt widget for each edit, label and button of the form model, leaves the list, pane and
 * chart to their own classes, then ties both sides together through callbacks. A model change
 * calls an OnChange hook, which copies the value into the widget; a click on a command button goes
 * through the run boundary into the model. Widgets are found again by the control's name, so
 * building must come before connecting. The hooks capture this window but live in the model, so
 * the destructor has to empty them.
 */
#include "app/qt/MainWindow.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCoreApplication>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPalette>
#include <QPushButton>
#include <QToolButton>

#include "app/qt/BenchmarkChart.h"
#include "app/qt/CandidateList.h"
#include "app/qt/ModelValues.h"
#include "app/qt/ReportActions.h"
#include "app/qt/ReportPaneView.h"
#include "app/qt/ToolkitScope.h"
#include "app/qt/WindowLook.h"

MainWindow::MainWindow(TMainForm& form, QWidget* parent)
    : QWidget(parent), form_(form), boundary_(form, ShowFailure) {
  WindowLook::InstallFontFallbacks();
  ShowFailure = [this](const QString& message) {
    QMessageBox box(QMessageBox::Critical, QCoreApplication::applicationName(), message, QMessageBox::Ok, this);
    box.exec();
  };
  ShowMessage = [this](const QString& message) {
    QMessageBox box(QMessageBox::Information, QCoreApplication::applicationName(), message, QMessageBox::Ok, this);
    box.exec();
  };

  setObjectName(QStringLiteral("MainForm"));
  setFont(WindowLook::WindowFont());
  setWindowTitle(FromModelText(form_.Caption()));
  // Every control has its fixed place: a larger window would only add empty
  // space, a smaller one would cut controls off.
  setFixedSize(TMainForm::ClientWidth, TMainForm::ClientHeight);
  BuildWidgets();
  // The actions take the report pane by reference, so BuildWidgets has to come first; ConnectModel
  // then looks up the widgets that it named.
  actions_ = std::make_unique<ReportActions>(form_, *this, boundary_, *pane_, ShowFailure, ShowMessage);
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
  // Empties all Shell functions at once; a hook set directly on form_ or on a control needs its
  // own reset above.
  form_.Shell = {};
}

// The widgets are made in the order of the window design, which is also the
// order of the keyboard focus.
void MainWindow::BuildWidgets() {
  panel_ = new QFrame(this);
  PlaceAsControl(panel_, form_.Panel1);
  panel_->setFrameShape(QFrame::Panel);
  panel_->setFrameShadow(QFrame::Raised);

  struct Glyph {
    TButton& Button;
    QIcon Icon;
    const char* Tip;
  };
  // These two buttons belong on the panel and show only an icon, so the general button loop below
  // skips them.
  for (const Glyph& g : {Glyph{form_.SaveReportSpeedButton, WindowLook::SaveIcon(), "Save the report"},
                         Glyph{form_.PrintSpeedButton, WindowLook::PrintIcon(), "Print the report"}}) {
    auto* b = new QToolButton(panel_);
    PlaceAsControl(b, g.Button);
    b->setIcon(g.Icon);
    b->setAutoRaise(true);
    b->setToolTip(QString::fromLatin1(g.Tip));
    b->setFocusPolicy(Qt::NoFocus);  // a speed button takes no focus
  }

  list_ = std::make_unique<CandidateList>(form_.FunctionSelectRadioGroup, *this, repaint_);

  for (TLabel* l : form_.Labels()) {
    auto* w = new QLabel(FromModelText(l->Caption()), this);
    PlaceAsControl(w, *l);
    // Only the label's position remains the model's: the size follows the text, here and on each
    // caption change.
    w->adjustSize();
  }

  pane_ = std::make_unique<ReportPaneView>(form_.ReportRichEdit, *this, repaint_);

  for (TButton* b : form_.Buttons()) {
    if (b == &form_.SaveReportSpeedButton || b == &form_.PrintSpeedButton) continue;
    auto* w = new QPushButton(FromModelText(b->Caption()), this);
    PlaceAsControl(w, *b);
    w->setAutoDefault(false);
    if (b == &form_.CloseBitBtn) w->setIcon(WindowLook::CloseIcon(*this));
  }

  chart_ = std::make_unique<BenchmarkChart>(
      form_.Chart1, std::vector<const TLineSeries*>{&form_.Series1, &form_.Series2, &form_.Series3}, *this, repaint_);

  for (TEdit* e : form_.Edits()) {
    auto* w = new QLineEdit(this);
    PlaceAsControl(w, *e);
    MirrorEdit(*e, w);
  }
}

// The search also goes into nested widgets, which is how the tool buttons inside the panel are
// found. It gives null for a name that no child bears.
QWidget* MainWindow::ControlWidget(const std::string& name) const {
  return findChild<QWidget*>(QString::fromStdString(name));
}

void MainWindow::ConnectModel() {
  for (TEdit* e : form_.Edits()) {
    auto* w = qobject_cast<QLineEdit*>(ControlWidget(e->Name));
    e->OnChange = [this, e, w] { MirrorEdit(*e, w); };
    // Typing into a display field only changes what it shows; nothing reads it.
    connect(w, &QLineEdit::textEdited, this, [this, e](const QString& text) {
      // The text is converted in the capture, before the handler is entered, so only SetText runs
      // as the tool's code. textEdited is sent for typing, not for setText, so mirroring does not
      // come back here.
      RunHandler([e, model = ToModelText(text)] { e->SetText(model); });
    });
  }
  for (TLabel* l : form_.Labels()) {
    auto* w = qobject_cast<QLabel*>(ControlWidget(l->Name));
    l->OnChange = [this, l, w] {
      ToolkitScope scope;
      w->setText(FromModelText(l->Caption()));
      w->adjustSize();
      repaint_.Mark(w);
    };
  }
  for (TButton* b : form_.Buttons()) {
    auto* w = qobject_cast<QAbstractButton*>(ControlWidget(b->Name));
    if (b != &form_.SaveReportSpeedButton && b != &form_.PrintSpeedButton) {
      b->OnChange = [this, b, w] {
        ToolkitScope scope;
        w->setText(FromModelText(b->Caption()));
        repaint_.Mark(w);
      };
    }
    if (b == &form_.SaveReportSpeedButton)
      connect(w, &QAbstractButton::clicked, this, [this] { actions_->SaveReport(); });
    else if (b == &form_.PrintSpeedButton)
      connect(w, &QAbstractButton::clicked, this, [this] { actions_->PrintReport(); });
    else if (b == &form_.CloseBitBtn)
      connect(w, &QAbstractButton::clicked, this, [this] { close(); });
    else
      connect(w, &QAbstractButton::clicked, this, [this, b] { RunCommand([b] { b->Click(); }); });
  }
  form_.FunctionSelectRadioGroup.OnChange = [this] { list_->Mirror(); };
  // idClicked comes from clicks, not from a selection set by code, so mirroring can check a button
  // without starting a command. The id is the item index.
  connect(list_->Buttons(), &QButtonGroup::idClicked, this,
          [this](int id) { RunCommand([this, id] { form_.FunctionSelectRadioGroup.SetItemIndex(id); }); });
  form_.ReportRichEdit.OnChange = [this] { pane_->Mirror(); };
  // The indices follow the order in which BuildWidgets passed the series to the chart.
  form_.Series1.OnChange = [this] { chart_->Mirror(0); };
  form_.Series2.OnChange = [this] { chart_->Mirror(1); };
  form_.Series3.OnChange = [this] { chart_->Mirror(2); };
}

void MainWindow::InstallFormHooks() {
  form_.OnCaptionChange = [this] {
    ToolkitScope scope;
    setWindowTitle(FromModelText(form_.Caption()));
  };
  form_.OnRepaint = [this] { repaint_.RepaintNow(); };
  // The message comes back later through event(), where HandlePosted takes it, rather than being
  // run here.
  form_.OnPostMessage = [this](unsigned message) { RunBoundary::Post(this, message); };
  form_.Shell.Show = [this] {
    ToolkitScope scope;
    show();
    // The offscreen platform has no stacking order and complains when asked.
    if (QGuiApplication::platformName() != QLatin1String("offscreen")) raise();
  };
  // While disabled, the window takes no mouse or keyboard input, so ProcessMessages can run the
  // event loop between Disable and Enable without a click starting another command.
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

void MainWindow::RunHandler(const std::function<void()>& handler) { boundary_.RunHandler(handler); }

void MainWindow::RunCommand(const std::function<void()>& handler) { boundary_.RunCommand(handler); }

bool MainWindow::event(QEvent* e) {
  if (boundary_.HandlePosted(e)) return true;
  return QWidget::event(e);
}

// panel_ is null until BuildWidgets has made it, which the test allows for. Afterwards the panel's
// width follows the window; only its height is the model's.
void MainWindow::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  // The tool bar is aligned to the top edge and spans the window.
  if (panel_) panel_->setGeometry(0, 0, width(), form_.Panel1.Bounds.Height);
}

void MainWindow::CenterOnDesktop() { WindowLook::CenterOnDesktop(*this); }

void MainWindow::MirrorEdit(const TEdit& edit, QLineEdit* w) {
  ToolkitScope scope;
  const QString text = FromModelText(edit.Text());
  // Setting an equal text again would move the cursor to the start, so a change that merely
  // returns what was typed leaves the field alone.
  if (w->text() != text) {
    w->setText(text);
    // Show a text that is too long for its field from its start (the sample
    // string's "a" is at its seventh character), not from its end.
    w->setCursorPosition(0);
  }
  QPalette p = w->palette();
  // System colours come from the window's palette, not from the field's own, whose Base and Text
  // an earlier call may already have replaced.
  p.setColor(QPalette::Base, ToQColor(edit.Color(), palette()));
  p.setColor(QPalette::Text, palette().color(QPalette::ToolTipText));
  w->setPalette(p);
  repaint_.Mark(w);
}
