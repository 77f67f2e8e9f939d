/*
 * Runs the window's whole life in one function: the toolkit application is built first, then the
 * form, then the window on it, so they are destroyed in reverse order. Without a display, a
 * failure sets a flag shared with the hooks, and that flag outweighs the message loop's own exit
 * code. FormDestroy runs even when FormCreate has failed.
 */
#include "app/qt/Application.h"

#include <QApplication>
#include <QString>
#include <cstdio>

#include "app/MainForm.h"
#include "app/RunProgress.h"
#include "app/qt/MainWindow.h"
#include "platform/X87.h"

int RunWithWindow(int& argc, char** argv, const std::vector<std::string>& arguments, bool display,
                  const std::function<void(TMainForm&)>& prepareForm) {
  int exitCode = ExitSuccess;
  // Qt's own code, the message loop included, runs with exceptions masked.
  X87ControlWordScope toolkit(DefaultControlWord);
  // QApplication keeps the reference to argc, so the caller's variable must outlive it.
  QApplication application(argc, argv);
  QApplication::setApplicationName(QStringLiteral("CharPos"));

  TMainForm form;
  form.CommandLineArguments = arguments;
  MainWindow window(form);
  RunProgress progress;
  bool failed = false;
  if (!display) {
    window.ShowFailure = [&failed](const QString& message) {
      std::fprintf(stderr, "charpos: %s\n", message.toLocal8Bit().constData());
      failed = true;
      QCoreApplication::exit(ExitFailure);
    };
    window.ShowMessage = [](const QString& message) {
      std::fprintf(stderr, "charpos: %s\n", message.toLocal8Bit().constData());
    };
    form.OnRunStarted = [&progress](int count) { progress.Start(count, RunProgress::Clock::now()); };
    form.OnCandidateDone = [&progress](int index, const std::string& name, const std::string& result) {
      std::fprintf(stderr, "%s\n", progress.Line(index, name, result, RunProgress::Clock::now()).c_str());
      std::fflush(stderr);
    };
  }

  if (prepareForm) prepareForm(form);

  window.RunHandler([&form] { form.FormCreate(); });
  // QCoreApplication::exit has no effect before the message loop runs, so after a failure in
  // FormCreate only this flag keeps the loop from starting.
  if (failed) {
    exitCode = ExitFailure;
  } else {
    window.CenterOnDesktop();
    window.show();
    exitCode = QApplication::exec();
    if (failed) exitCode = ExitFailure;
  }
  window.RunHandler([&form] { form.FormDestroy(); });
  if (failed) exitCode = ExitFailure;
  return exitCode;
}
