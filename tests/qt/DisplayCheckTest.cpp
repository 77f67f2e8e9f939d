// Whether a display can be shown before the toolkit starts: stale X and
// Wayland displays, the platforms that need none, and the one toolkit notice
// that is dropped.
#include <QDir>
#include <QFile>
#include <QLibraryInfo>
#include <QPluginLoader>
#include <QTemporaryDir>
#include <initializer_list>
#include <tuple>
#include <utility>
#include <vector>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <cstring>

#include "app/qt/DisplayCheck.h"
#include "tests/qt/ViewTest.h"

namespace {

// Sets (or, for a null value, removes) environment variables for as long as it
// lives, then puts the old values back.
class EnvironmentScope {
 public:
  // Saves a variable's old state before changing it. Only the pointers to the names are kept, so
  // the names must outlive the object, as string literals do. List a variable once: restoring runs
  // from front to back, and a second entry would bring back the first entry's new value.
  EnvironmentScope(std::initializer_list<std::pair<const char*, const char*>> values) {
    for (const auto& [name, value] : values) {
      old_.emplace_back(name, qEnvironmentVariableIsSet(name), qgetenv(name));
      if (value == nullptr)
        qunsetenv(name);
      else
        qputenv(name, value);
    }
  }
  // Variables that did not exist before are removed again and not left behind as empty ones.
  ~EnvironmentScope() {
    for (const auto& [name, set, value] : old_) {
      if (set)
        qputenv(name, value);
      else
        qunsetenv(name);
    }
  }

 private:
  // Name, whether it was set, and its old value. The flag is needed because qgetenv returns an
  // empty array both for an unset variable and for an empty one.
  std::vector<std::tuple<const char*, bool, QByteArray>> old_;
};

// An X display name that no server serves here.
QByteArray UnservedXDisplay() {
  // Counts up from 97 past any number that has a socket or a lock file. If neither exists for 97,
  // the result is ":97".
  int n = 97;
  while (QFile::exists(QString("/tmp/.X11-unix/X%1").arg(n)) || QFile::exists(QString("/tmp/.X%1-lock").arg(n))) ++n;
  return ":" + QByteArray::number(n);
}

// A Wayland display's socket that accepts connections, in `folder`, for as
// long as it lives.
class ListeningSocket {
 public:
  // The folder and name together, with the terminating zero, must fit into sun_path. A failure is
  // not thrown but shows in Listening(), which the tests check before they go on.
  ListeningSocket(const QString& folder, const char* name) {
    const QByteArray path = (folder + "/" + name).toLocal8Bit();
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The extra byte is the terminating zero that QByteArray keeps behind its data.
    std::memcpy(address.sun_path, path.constData(), path.size() + 1);
    fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // There is no accept call: once listen succeeds, the kernel completes connections by itself
    // and queues them, which is all a connection attempt needs to succeed.
    listening_ = fd_ >= 0 && bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
                 listen(fd_, 4) == 0;
  }
  // Closing leaves the socket's file in the folder. The tests declare the temporary folder first,
  // so it is destroyed after this object and takes the file with it.
  ~ListeningSocket() {
    if (fd_ >= 0) close(fd_);
  }
  // A copy would close the same descriptor a second time.
  ListeningSocket(const ListeningSocket&) = delete;
  ListeningSocket& operator=(const ListeningSocket&) = delete;
  bool Listening() const { return listening_; }

 private:
  int fd_ = -1;
  bool listening_ = false;
};

}  // namespace

// Needs no window: the display tests only set environment variables and look at what CheckDisplay
// reports. They set or remove QT_QPA_PLATFORM, DISPLAY and WAYLAND_DISPLAY, so the display the
// tests themselves run under does not change the outcome.
class DisplayCheckTest : public QObject {
  Q_OBJECT

 private slots:
  // Qt Test runs checkDisplay once for each row added here. An empty platform, x or wayland value
  // means that the variable is removed; `unreachable` is the exact list of displays expected in
  // the report.
  void checkDisplay_data() {
    QTest::addColumn<QByteArray>("platform");
    QTest::addColumn<QByteArray>("x");
    QTest::addColumn<QByteArray>("wayland");
    QTest::addColumn<bool>("usable");
    QTest::addColumn<QStringList>("unreachable");
    const QByteArray stale = UnservedXDisplay();
    const QString named = "the display \"" + QString(stale) + "\" named in DISPLAY";
    QTest::newRow("nothing named") << QByteArray() << QByteArray() << QByteArray() << false << QStringList{};
    QTest::newRow("stale X display") << QByteArray() << stale << QByteArray() << false << QStringList{named};
    QTest::newRow("X asked for, stale") << QByteArray("xcb") << stale << QByteArray() << false << QStringList{named};
    // A platform that uses no display server makes the stale DISPLAY irrelevant: it is not even
    // listed as unreachable.
    QTest::newRow("a platform without a server") << QByteArray("offscreen") << stale << QByteArray() << true
                                                 << QStringList{};
    // The text after the colon is an option for the platform and must not keep its name from being
    // recognised.
    QTest::newRow("with its options") << QByteArray("minimal:enable_fonts") << QByteArray() << QByteArray() << true
                                      << QStringList{};
  }
  void checkDisplay() {
    QFETCH(QByteArray, platform);
    QFETCH(QByteArray, x);
    QFETCH(QByteArray, wayland);
    QFETCH(bool, usable);
    QFETCH(QStringList, unreachable);
    // Turns an empty column into the null that removes a variable. The pointer leads into the
    // fetched arrays, which live to the end of the function.
    auto orNull = [](const QByteArray& v) { return v.isEmpty() ? nullptr : v.constData(); };
    EnvironmentScope scope{
        {"QT_QPA_PLATFORM", orNull(platform)}, {"DISPLAY", orNull(x)}, {"WAYLAND_DISPLAY", orNull(wayland)}};
    const DisplayAvailability found = CheckDisplay();
    QCOMPARE(found.Usable, usable);
    QStringList texts;
    for (const std::string& t : found.Unreachable) texts << QString::fromStdString(t);
    // Comparing whole lists also catches a display that is reported twice or in excess.
    QCOMPARE(texts, unreachable);
  }

  void staleWaylandDisplayIsNotUsable() {
    QTemporaryDir runtime;
    // The byte array behind the folder's constData() lives only to the end of this declaration.
    // That is enough, because the constructor has copied the value into the environment by then.
    EnvironmentScope scope{{"QT_QPA_PLATFORM", nullptr},
                           {"DISPLAY", nullptr},
                           {"WAYLAND_DISPLAY", "wayland-gone"},
                           {"XDG_RUNTIME_DIR", runtime.path().toLocal8Bit().constData()}};
    // The runtime folder is new and empty, so there is no socket of this name to connect to.
    QVERIFY(!CanOpenWaylandDisplay("wayland-gone"));
    const DisplayAvailability found = CheckDisplay();
    QVERIFY(!found.Usable);
    QCOMPARE(found.Unreachable.size(), size_t(1));
    // Only the start is compared, which leaves room for a reason after the name.
    QVERIFY(QString::fromStdString(found.Unreachable[0])
                .startsWith("the Wayland display \"wayland-gone\" named in WAYLAND_DISPLAY"));
  }

  // With the X platform asked for, only DISPLAY counts: a Wayland display that
  // answers beside an X display that does not must not make the run look as
  // if it had a display (the toolkit would then end the process on the X one).
  void waylandBesideAStaleXDisplayDoesNotCountUnderXcb_data() {
    QTest::addColumn<QByteArray>("platform");
    QTest::addColumn<bool>("withX");
    QTest::newRow("xcb") << QByteArray("xcb") << true;
    QTest::newRow("xcb with options") << QByteArray("xcb:nograb") << true;
    // Qt takes a list of platforms separated by semicolons; the first one decides here, although
    // wayland follows it.
    QTest::newRow("xcb first of a list") << QByteArray("xcb;wayland") << true;
    // With DISPLAY removed there is no X display to name, so the result is unusable with an empty
    // list.
    QTest::newRow("xcb, no DISPLAY") << QByteArray("xcb") << false;
  }
  void waylandBesideAStaleXDisplayDoesNotCountUnderXcb() {
    QFETCH(QByteArray, platform);
    QFETCH(bool, withX);
    QTemporaryDir runtime;
    QVERIFY(runtime.isValid());
    const ListeningSocket wayland(runtime.path(), "wayland-live");
    QVERIFY(wayland.Listening());
    const QByteArray stale = UnservedXDisplay();
    EnvironmentScope scope{{"QT_QPA_PLATFORM", platform.constData()},
                           {"DISPLAY", withX ? stale.constData() : nullptr},
                           {"WAYLAND_DISPLAY", "wayland-live"},
                           {"XDG_RUNTIME_DIR", runtime.path().toLocal8Bit().constData()}};
    // Shows that the Wayland display does answer, so the unusable result below comes from the
    // platform asked for and not from a broken setup.
    QVERIFY(CanOpenWaylandDisplay("wayland-live"));
    const DisplayAvailability found = CheckDisplay();
    QVERIFY(!found.Usable);
    // No platform is named when no display is usable.
    QCOMPARE(QString::fromStdString(found.Platform), QString());
    QStringList texts;
    for (const std::string& t : found.Unreachable) texts << QString::fromStdString(t);
    const QStringList named{"the display \"" + QString(stale) + "\" named in DISPLAY"};
    QCOMPARE(texts, withX ? named : QStringList{});
  }

  // A Wayland display that answers, with nothing else named: usable only when
  // this Qt can load a Wayland platform plugin, and then on that platform;
  // without one, the message says why, for the toolkit would end the process.
  void answeringWaylandDisplayNeedsThePlugin() {
    QTemporaryDir runtime;
    QVERIFY(runtime.isValid());
    const ListeningSocket wayland(runtime.path(), "wayland-live");
    QVERIFY(wayland.Listening());
    EnvironmentScope scope{{"QT_QPA_PLATFORM", nullptr},
                           {"DISPLAY", nullptr},
                           {"WAYLAND_DISPLAY", "wayland-live"},
                           {"XDG_RUNTIME_DIR", runtime.path().toLocal8Bit().constData()}};
    // The expected result is worked out from the plugins this Qt installation has, so the test
    // holds both with and without a Wayland plugin. A file has to load to count, and after the
    // first success no more are loaded.
    bool pluginLoads = false;
    const QDir platforms(QLibraryInfo::path(QLibraryInfo::PluginsPath) + "/platforms");
    for (const QString& file : platforms.entryList(QDir::Files))
      if (file.contains("wayland")) pluginLoads = pluginLoads || QPluginLoader(platforms.filePath(file)).load();
    const DisplayAvailability found = CheckDisplay();
    QCOMPARE(found.Usable, pluginLoads);
    QCOMPARE(QString::fromStdString(found.Platform), pluginLoads ? QString("wayland") : QString());
    QStringList texts;
    for (const std::string& t : found.Unreachable) texts << QString::fromStdString(t);
    const QString noPlugin =
        "the Wayland display \"wayland-live\" named in WAYLAND_DISPLAY (this Qt has no Wayland platform plugin)";
    QCOMPARE(texts, pluginLoads ? QStringList{} : QStringList{noPlugin});
  }

  // Three messages concern the runtime folder, but only the one about the unset variable and its
  // default is dropped. The other two report a fault in the folder itself and have to stay
  // visible, so matching on "QStandardPaths" or on the variable's name would drop too much.
  void onlyTheRuntimeFolderNoticeIsDropped_data() {
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("dropped");
    QTest::newRow("runtime folder not set")
        << "QStandardPaths: XDG_RUNTIME_DIR not set, defaulting to '/tmp/runtime-root'" << true;
    QTest::newRow("runtime folder unsafe")
        << "QStandardPaths: wrong permissions on runtime directory /run/user/0, 0755 instead of 0700" << false;
    QTest::newRow("runtime folder missing")
        << "QStandardPaths: XDG_RUNTIME_DIR points to non-existing path '/run/user/0', please create it with 0700 "
           "permissions."
        << false;
    QTest::newRow("display") << "qt.qpa.xcb: could not connect to display :97" << false;
    // A message without text is passed on like any other.
    QTest::newRow("empty") << "" << false;
  }
  void onlyTheRuntimeFolderNoticeIsDropped() {
    QFETCH(QString, message);
    QFETCH(bool, dropped);
    QCOMPARE(IsDroppedToolkitNotice(message.toStdString()), dropped);
  }
};

VIEW_TEST(DisplayCheckTest)
#include "DisplayCheckTest.moc"
