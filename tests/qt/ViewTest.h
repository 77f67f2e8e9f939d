#pragma once
// What the tests of the window's parts share: the window made anew for each
// test function on the offscreen platform, and the one program that runs
// every test class of the view (ViewTestMain.cpp).
#include <QObject>
#include <QStringList>
#include <QWidget>
#include <QtTest>
#include <exception>
#include <functional>
#include <memory>
#include <string>

#include "app/MainForm.h"
#include "app/qt/MainWindow.h"
#include "platform/X87.h"

// A form and its window, created and shown for each test function (init) and
// gone after it (cleanup), with the failures the window would have shown
// kept in failures_ instead of a message box: a test that expects none gets
// none.
class WindowFixture {
 protected:
  std::unique_ptr<TMainForm> form_;
  std::unique_ptr<MainWindow> window_;
  QStringList failures_;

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

  // The bodies of a test class's init() and cleanup().
  void MakeWindow() {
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
  void EndWindow() {
    window_.reset();
    form_.reset();
    QCOMPARE(failures_, QStringList());
  }
};

// Puts a test class into the view's test program, in place of QTEST_MAIN.
bool RegisterViewTest(const char* name, std::function<std::unique_ptr<QObject>()> make);
#define VIEW_TEST(TestClass)                                                                             \
  [[maybe_unused]] static const bool TestClass##Registered =                                             \
      RegisterViewTest(#TestClass, [] { return std::unique_ptr<QObject>(std::make_unique<TestClass>()); });
