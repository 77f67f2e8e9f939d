// Saves the whole screen of the current display as a picture file: used to
// take the README's window picture under a virtual display.
//   screen-grab <file.png> [x y width height]
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/ExitCodes.h"
#include "tools/common/ToolOptions.h"

constexpr const char* Usage = "usage: screen-grab <file.png> [x y width height]\n";
constexpr const char* About =
    "Saves the whole screen of the current display, or the part of the given size\n"
    "whose top left corner is at x y, as a picture file (PNG by its name).\n";

int main(int argc, char** argv) {
  const ToolCommandLine tool{"screen-grab", Usage, About, ToolOptions({}), /*Positional=*/true};
  // The part to keep: a corner on the screen and a size of at least one pixel.
  int part[4] = {};
  std::string file;
  // Before the display is opened: help and a wrong command line need none.
  try {
    const ParsedArguments arguments = ParseToolArguments(tool, argc, argv);
    if (arguments.Has("help")) return PrintToolHelp(tool);
    const std::vector<std::string>& given = arguments.Others;
    if (given.size() != 1 && given.size() != 5) throw EToolUsage("needs a file name, or one and x y width height");
    file = given[0];
    const char* names[] = {"x", "y", "width", "height"};
    for (size_t k = 0; given.size() == 5 && k < 4; ++k)
      part[k] = WholeNumberArgument(names[k], given[1 + k], k < 2 ? 0 : 1);
  } catch (const EToolUsage& e) {
    return RefuseToolUsage(tool, e);
  }
  QGuiApplication app(argc, argv);
  QScreen* screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) {
    std::fprintf(stderr, "screen-grab: no screen\n");
    return 1;
  }
  QPixmap picture = screen->grabWindow(0);
  if (part[2] > 0) picture = picture.copy(part[0], part[1], part[2], part[3]);
  if (!picture.save(QString::fromLocal8Bit(file.c_str()))) {
    std::fprintf(stderr, "screen-grab: cannot write %s\n", file.c_str());
    return 1;
  }
  return 0;
}
