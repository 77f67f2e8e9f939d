// The view's test program: every test class of the window's parts, one after
// the other, in one process with one application object. Arguments are those
// of any Qt test; a test function named on the command line runs only in the
// class that has it, and a class with none of the named functions is left out;
// -functions lists the functions of every class as Class::function() (Qt's
// -datatags still lists the first class's only: it ends the program there).
#include <QApplication>
#include <QByteArray>
#include <QMetaMethod>
#include <QTemporaryDir>
#include <QtTest>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "tests/qt/ViewTest.h"

namespace {

std::map<std::string, std::function<std::unique_ptr<QObject>()>>& ViewTests() {
  static std::map<std::string, std::function<std::unique_ptr<QObject>()>> tests;
  return tests;
}

// The test function that `argument` names in `test` ("name" or
// "name:data tag"), if it names one.
bool NamesFunctionOf(const QObject& test, const char* argument) {
  std::string name(argument);
  name = name.substr(0, name.find(':'));
  const QMetaObject* meta = test.metaObject();
  for (int i = meta->methodOffset(); i < meta->methodCount(); ++i) {
    const QMetaMethod method = meta->method(i);
    if (method.methodType() == QMetaMethod::Slot && method.parameterCount() == 0 &&
        method.name().toStdString() == name)
      return true;
  }
  return false;
}

// Lists the test functions of every class, as -functions does for one (Qt's
// own listing ends the program after the first class).
int ListTestFunctions(const std::vector<std::unique_ptr<QObject>>& tests) {
  for (const std::unique_ptr<QObject>& test : tests) {
    const QMetaObject* meta = test->metaObject();
    for (int i = meta->methodOffset(); i < meta->methodCount(); ++i) {
      const QMetaMethod method = meta->method(i);
      const QByteArray name = method.name();
      if (method.methodType() != QMetaMethod::Slot || method.access() != QMetaMethod::Private ||
          method.parameterCount() != 0 || name.endsWith("_data") || name == "init" || name == "cleanup" ||
          name == "initTestCase" || name == "cleanupTestCase")
        continue;
      std::printf("%s::%s()\n", meta->className(), name.constData());
    }
  }
  return 0;
}

}  // namespace

bool RegisterViewTest(const char* name, std::function<std::unique_ptr<QObject>()> make) {
  return ViewTests().emplace(name, std::move(make)).second;
}

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  app.setAttribute(Qt::AA_Use96Dpi, true);
  // The file dialog keeps its size and column widths in the user's settings:
  // a folder of their own, so that no earlier run decides what it shows.
  QTemporaryDir settingsFolder;
  if (!settingsFolder.isValid()) {
    std::fprintf(stderr, "tests_qt: cannot make a settings folder: %s\n", qPrintable(settingsFolder.errorString()));
    return 1;
  }
  qputenv("XDG_CONFIG_HOME", settingsFolder.path().toLocal8Bit());

  std::vector<std::unique_ptr<QObject>> tests;
  for (const auto& [name, make] : ViewTests()) tests.push_back(make());
  for (int a = 1; a < argc; ++a)
    if (std::strcmp(argv[a], "-functions") == 0) return ListTestFunctions(tests);
  // The arguments that name a test function of some class; the others are
  // options, given to every class.
  std::vector<bool> isFunction(argc, false);
  bool anyNamed = false;
  for (int a = 1; a < argc; ++a) {
    if (argv[a][0] == '-') continue;
    isFunction[a] = std::any_of(tests.begin(), tests.end(),
                                [&](const std::unique_ptr<QObject>& t) { return NamesFunctionOf(*t, argv[a]); });
    anyNamed = anyNamed || isFunction[a];
  }
  int failed = 0;
  char noCrashHandler[] = "-nocrashhandler";
  for (const std::unique_ptr<QObject>& test : tests) {
    // Qt's crash handler would take the fault signals anew at the start of
    // each class and give them back at its end, over the handlers the tool
    // installed meanwhile, which the validation then reports as changed by the
    // candidate. The tool's handlers stay, as in a program that runs once.
    std::vector<char*> arguments{argv[0], noCrashHandler};
    bool named = false;
    for (int a = 1; a < argc; ++a) {
      if (isFunction[a] && !NamesFunctionOf(*test, argv[a])) continue;
      named = named || isFunction[a];
      arguments.push_back(argv[a]);
    }
    if (anyNamed && !named) continue;
    if (QTest::qExec(test.get(), static_cast<int>(arguments.size()), arguments.data()) != 0) ++failed;
  }
  return failed == 0 ? 0 : 1;
}
