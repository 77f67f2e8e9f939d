/*
 * Decides before the toolkit starts whether a window can be opened, by trying the display servers
 * the environment names instead of letting the toolkit fail on them. CheckDisplay reads the
 * variables, tries X before Wayland and collects a phrase for each server it could not use;
 * NoWindowText later joins those phrases into one sentence. Apart from that, a message handler
 * drops one toolkit notice and hands everything else to the handler that was there before it.
 */
#include "app/qt/DisplayCheck.h"

#include <dlfcn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QDir>
#include <QLibraryInfo>
#include <QString>
#include <QtGlobal>
#include <cstdlib>
#include <cstring>

namespace {

// An unset variable and an empty one give the same result, so callers need only test for empty.
std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? std::string() : std::string(value);
}

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// Qt's platform plugins for the two display servers; every other plugin
// (offscreen, minimal, vnc, linuxfb, eglfs, ...) draws without one.
bool IsXPlatform(const std::string& platform) { return platform == "xcb"; }
// A prefix test, so variants such as "wayland-egl" count as well.
bool IsWaylandPlatform(const std::string& platform) { return platform.rfind("wayland", 0) == 0; }

bool HasWaylandPlugin() {
  const QDir folder(QLibraryInfo::path(QLibraryInfo::PluginsPath) + QStringLiteral("/platforms"));
  return !folder.entryList({QStringLiteral("libqwayland*.so")}, QDir::Files).isEmpty();
}

QtMessageHandler previousHandler = nullptr;

void FilterToolkitMessage(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  // Critical and fatal messages pass whatever their text; only milder ones are compared with the
  // notice.
  if (type != QtCriticalMsg && type != QtFatalMsg && IsDroppedToolkitNotice(message.toStdString())) return;
  if (previousHandler != nullptr) previousHandler(type, context, message);
}

}  // namespace

bool CanOpenXDisplay(const std::string& name) {
  if (name.empty()) return false;
  // The client library is loaded here rather than linked: the toolkit's X
  // plugin loads the same library, and the program needs no headers for it.
  void* library = dlopen("libxcb.so.1", RTLD_LAZY | RTLD_LOCAL);
  if (library == nullptr) return false;
  using Connect = void* (*)(const char*, int*);
  using HasError = int (*)(void*);
  using Disconnect = void (*)(void*);
  auto connect = reinterpret_cast<Connect>(dlsym(library, "xcb_connect"));
  auto hasError = reinterpret_cast<HasError>(dlsym(library, "xcb_connection_has_error"));
  auto disconnect = reinterpret_cast<Disconnect>(dlsym(library, "xcb_disconnect"));
  bool usable = false;
  if (connect != nullptr && hasError != nullptr && disconnect != nullptr) {
    int screen = 0;
    // A failed connection is still an object to be released.
    void* connection = connect(name.c_str(), &screen);
    if (connection != nullptr) {
      // Zero from xcb_connection_has_error means that the connection was established.
      usable = hasError(connection) == 0;
      disconnect(connection);
    }
  }
  // The three function pointers are dead after this, so the connection has to be released before
  // it.
  dlclose(library);
  return usable;
}

bool CanOpenWaylandDisplay(const std::string& name) {
  if (name.empty()) return false;
  std::string path = name;
  // An absolute path is taken as it is; "wayland-0" with the runtime folder /run/user/1000 becomes
  // /run/user/1000/wayland-0.
  if (path.front() != '/') {
    const std::string runtime = Environment("XDG_RUNTIME_DIR");
    if (runtime.empty()) return false;
    path = runtime + "/" + name;
  }
  sockaddr_un address{};
  // The path must leave room for its terminating null, which the copy below includes; a longer one
  // is refused, not cut.
  if (path.size() >= sizeof(address.sun_path)) return false;
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  const bool connected = connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
  close(fd);
  return connected;
}

DisplayAvailability CheckDisplay() {
  DisplayAvailability result;
  // Only the first platform of a list counts here, without its options.
  std::string platform = Environment("QT_QPA_PLATFORM");
  // "xcb:option;wayland" gives "xcb"; without a separator the whole value stays.
  platform = platform.substr(0, platform.find_first_of(":;"));
  if (!platform.empty() && !IsXPlatform(platform) && !IsWaylandPlatform(platform)) {
    result.Usable = true;
    return result;
  }
  const std::string x = Environment("DISPLAY");
  const std::string wayland = Environment("WAYLAND_DISPLAY");
  const bool wantWayland = IsWaylandPlatform(platform);
  if (!x.empty() && !wantWayland) {
    if (CanOpenXDisplay(x)) {
      result.Usable = true;
      return result;
    }
    // Not final: with no platform requested, Wayland still gets its turn below.
    result.Unreachable.push_back("the display " + Quoted(x) + " named in DISPLAY");
  }
  if (!wayland.empty() && !IsXPlatform(platform)) {
    if (!HasWaylandPlugin()) {
      result.Unreachable.push_back("the Wayland display " + Quoted(wayland) +
                                   " named in WAYLAND_DISPLAY (this Qt has no Wayland platform plugin)");
    } else if (CanOpenWaylandDisplay(wayland)) {
      result.Usable = true;
      // Set only when the user requested no platform; main then puts it into QT_QPA_PLATFORM.
      if (platform.empty()) result.Platform = "wayland";
      // Drops the phrase a failed X attempt may have left, since a usable result has nothing to
      // report.
      result.Unreachable.clear();
      return result;
    } else {
      result.Unreachable.push_back("the Wayland display " + Quoted(wayland) + " named in WAYLAND_DISPLAY");
    }
  }
  return result;
}

bool IsDroppedToolkitNotice(const std::string& message) {
  static constexpr const char* notice = "QStandardPaths: XDG_RUNTIME_DIR not set";
  return message.rfind(notice, 0) == 0;
}

// To be called once: a second call would store the filter as its own predecessor, and it would
// call itself without end.
void InstallToolkitMessageFilter() { previousHandler = qInstallMessageHandler(FilterToolkitMessage); }

std::string NoWindowText(const DisplayAvailability& display) {
  if (display.Unreachable.empty()) return "the window needs a display, and neither DISPLAY nor WAYLAND_DISPLAY is set.";
  std::string which;
  for (size_t i = 0; i < display.Unreachable.size(); ++i) which += (i == 0 ? "" : ", nor ") + display.Unreachable[i];
  return "the window needs a display, and " + which + " could not be opened.";
}
