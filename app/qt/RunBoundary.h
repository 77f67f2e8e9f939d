#pragma once
// Where the toolkit hands over to the tool's own code and takes it back: a
// click, the unattended run's posted message, the writing of a saved report.
// The tool's code runs under its control word; a failure it does not catch
// becomes the window's failure message; a command shows the wait cursor.
#include <QEvent>
#include <QString>
#include <functional>

class QObject;
class TMainForm;

// The wait cursor for as long as the scope lasts, also when it is left by a failure.
class BusyCursor {
 public:
  BusyCursor();
  ~BusyCursor();
  BusyCursor(const BusyCursor&) = delete;
  BusyCursor& operator=(const BusyCursor&) = delete;
};

class RunBoundary {
 public:
  // `showFailure` is the window's failure display, read at each failure (the
  // program may replace it after the window is made); it may be empty.
  RunBoundary(TMainForm& form, const std::function<void(const QString& message)>& showFailure);

  // Runs a piece of the tool's own code as a click would: under the tool's
  // control word, and a failure it does not catch goes to the failure display.
  void RunHandler(const std::function<void()>& handler);
  // The same for a command (a button, a list click, the unattended run, the
  // writing of a saved report): the wait cursor shows until it returns, since
  // the window takes in no input meanwhile. It is gone before a failure is shown.
  void RunCommand(const std::function<void()>& handler);

  // The form's message to itself, queued for `receiver`'s event loop.
  static void Post(QObject* receiver, unsigned message);
  // Carries out `e` when it is such a message (the unattended run, as a
  // command); false for every other event.
  bool HandlePosted(QEvent* e);
  static QEvent::Type PostedMessageEventType();

 private:
  // Runs the tool's code under its control word; false with the message of a
  // failure it did not catch.
  bool RunTool(const std::function<void()>& handler, QString& failure);
  void ShowFailureMessage(const QString& failure);

  TMainForm& form_;
  const std::function<void(const QString& message)>& showFailure_;
};
