#pragma once
// How the window looks beyond the places and texts of its controls: the fonts
// it names, the pictures of the two tool-bar buttons, and where on the screen
// it opens. Nothing here holds state; the window and its parts ask for these.
#include <QFont>
#include <QIcon>
#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

// Where a window whose frame has the size `frame` goes on a screen whose free
// area is `available`: in the middle, but never with its top-left corner (the
// title bar and the tool bar) beyond the left or top edge when the screen is
// smaller than the window.
QPoint PlaceOnScreen(const QRect& available, const QSize& frame);

class WindowLook {
 public:
  WindowLook() = delete;

  // The window names two fonts of the other platform; their metric twins stand
  // in where they are not installed. Called once before any font is made.
  static void InstallFontFallbacks();

  // The window's own font, which every control without one of its own takes.
  static QFont WindowFont();
  // The report pane's.
  static QFont PaneFont();
  // The font the candidate list prefers for its names (see CandidateList).
  static QFont ListFont();

  // The two tool-bar pictures, drawn rather than loaded so the program needs no
  // resource files: a floppy disk and a printer.
  static QIcon SaveIcon();
  static QIcon PrintIcon();
  // The Close button's picture, from the style of `window`.
  static QIcon CloseIcon(const QWidget& window);

  // Places `window` in the middle of the desktop (see PlaceOnScreen).
  static void CenterOnDesktop(QWidget& window);
};
