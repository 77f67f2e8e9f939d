// Saves the whole screen of the current display as a picture file: used to
// take the README's window picture under a virtual display.
//   screen-grab <file.png> [x y width height]
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <cstdio>
#include <cstdlib>

#include "platform/ExitCodes.h"
#include "tools/common/NumberArguments.h"
#include "tools/common/ToolHelp.h"

constexpr const char* Usage = "usage: screen-grab <file.png> [x y width height]\n";
constexpr const char* About =
    "Saves the whole screen of the current display, or the part of the given size\n"
    "whose top left corner is at x y, as a picture file (PNG by its name).\n";

int main(int argc, char** argv) {
  // Before the display is opened: help needs none.
  if (argc == 2 && IsHelpOption(argv[1])) return PrintHelp(Usage, About);
  QGuiApplication app(argc, argv);
  if (argc != 2 && argc != 6) {
    std::fprintf(stderr, "%s", Usage);
    return 2;
  }
  QScreen* screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) {
    std::fprintf(stderr, "screen-grab: no screen\n");
    return 1;
  }
  // The part to keep: a corner on the screen and a size of at least one pixel.
  int part[4] = {};
  try {
    const char* names[] = {"x", "y", "width", "height"};
    for (int k = 0; argc == 6 && k < 4; ++k) part[k] = WholeNumberArgument(names[k], argv[2 + k], k < 2 ? 0 : 1);
  } catch (const EToolUsage& e) {
    std::fprintf(stderr, "screen-grab: %s\n%s", e.what(), Usage);
    return ExitUsage;
  }
  QPixmap picture = screen->grabWindow(0);
  if (argc == 6) picture = picture.copy(part[0], part[1], part[2], part[3]);
  if (!picture.save(QString::fromLocal8Bit(argv[1]))) {
    std::fprintf(stderr, "screen-grab: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
