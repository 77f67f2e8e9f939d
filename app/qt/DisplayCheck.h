#pragma once
// Whether the window can be shown at all, asked before the toolkit starts:
// Qt ends the process (SIGABRT) when the display it is given cannot be opened,
// so a stale DISPLAY would otherwise turn an unattended run into a crash.
#include <string>
#include <vector>

struct DisplayAvailability {
  // A display was found that the window can open.
  bool Usable = false;
  // The platform to ask Qt for, when it has to be another than its default
  // (a Wayland display while the X display named, if any, cannot be opened).
  std::string Platform;
  // Texts like "the display \":97\" named in DISPLAY", one per display that
  // is named in the environment but could not be opened.
  std::vector<std::string> Unreachable;
};

// Looks at QT_QPA_PLATFORM, DISPLAY and WAYLAND_DISPLAY. A platform that
// needs no display server (offscreen, vnc, ...) chosen in QT_QPA_PLATFORM
// counts as usable; X and Wayland displays are tried by connecting to them.
DisplayAvailability CheckDisplay();

// Why the window cannot open, for the line that says so: "the window needs
// a display, and neither DISPLAY nor WAYLAND_DISPLAY is set", or which
// displays named could not be opened (the Windows build: that it has no
// window).
std::string NoWindowText(const DisplayAvailability& display);

// Tries the X display named `name` (as in DISPLAY) the way the toolkit will:
// connecting and authenticating through the X client library.
bool CanOpenXDisplay(const std::string& name);

// Tries the Wayland display named `name` (as in WAYLAND_DISPLAY, relative to
// XDG_RUNTIME_DIR unless absolute): its socket accepts a connection.
bool CanOpenWaylandDisplay(const std::string& name);

// Keeps standard error to the tool's own lines: drops the toolkit's notice
// that XDG_RUNTIME_DIR is not set (it then uses a folder of its own choosing,
// which is fine for this program). Every other toolkit message still shows.
void InstallToolkitMessageFilter();
bool IsDroppedToolkitNotice(const std::string& message);
