/*
 * Runs the tool's handlers with every exception caught, so that none unwinds into Qt's event loop.
 * Events queued by Post come back through HandlePosted, which hands the batch run to RunCommand.
 * RunCommand and RunHandler both go through RunTool, which returns the failure as text; it is
 * shown after RunTool has returned and its control word scope has closed.
 */
#include "app/qt/RunBoundary.h"

#include <QApplication>
#include <QCoreApplication>
#include <exception>

#include "app/MainForm.h"
#include "app/qt/ToolkitScope.h"
#include "platform/X87.h"

namespace {

class PostedMessageEvent : public QEvent {
 public:
  explicit PostedMessageEvent(unsigned message) : QEvent(RunBoundary::PostedMessageEventType()), Message(message) {}
  const unsigned Message;
};

}  // namespace

BusyCursor::BusyCursor() {
  ToolkitScope scope;
  // Qt stacks override cursors, so a nested scope undoes just its own.
  QApplication::setOverrideCursor(Qt::WaitCursor);
}

BusyCursor::~BusyCursor() {
  ToolkitScope scope;
  QApplication::restoreOverrideCursor();
}

RunBoundary::RunBoundary(TMainForm& form, const std::function<void(const QString& message)>& showFailure)
    : form_(form), showFailure_(showFailure) {}

QEvent::Type RunBoundary::PostedMessageEventType() {
  // Registered once, on first use, so that posting and the test in HandlePosted agree on the
  // number.
  static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
  return type;
}

void RunBoundary::Post(QObject* receiver, unsigned message) {
  // Qt's queue takes ownership and deletes the event after delivery, so it has to come from the
  // heap.
  QCoreApplication::postEvent(receiver, new PostedMessageEvent(message));
}

bool RunBoundary::HandlePosted(QEvent* e) {
  if (e->type() != PostedMessageEventType()) return false;
  const unsigned message = static_cast<PostedMessageEvent*>(e)->Message;
  if (message == TMainForm::BatchRunMessage) RunCommand([this] { form_.BatchRunMessageHandler(); });
  // An event of this type with another message number counts as handled too, though nothing runs
  // for it.
  return true;
}

bool RunBoundary::RunTool(const std::function<void()>& handler, QString& failure) {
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

void RunBoundary::ShowFailureMessage(const QString& failure) {
  if (!showFailure_) return;
  ToolkitScope scope;
  showFailure_(failure);
}

void RunBoundary::RunHandler(const std::function<void()>& handler) {
  QString failure;
  if (!RunTool(handler, failure)) ShowFailureMessage(failure);
}

void RunBoundary::RunCommand(const std::function<void()>& handler) {
  QString failure;
  bool done;
  {
    BusyCursor busy;
    done = RunTool(handler, failure);
  }
  // The message box takes input: the wait cursor is gone by then.
  if (!done) ShowFailureMessage(failure);
}
