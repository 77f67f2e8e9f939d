// Saves the whole screen of the current display as a picture file: used to
// take the README's window picture under a virtual display.
//   screen-grab <file.png> [x y width height]
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  if (argc != 2 && argc != 6) {
    std::fprintf(stderr, "usage: screen-grab <file.png> [x y width height]\n");
    return 2;
  }
  QScreen* screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) {
    std::fprintf(stderr, "screen-grab: no screen\n");
    return 1;
  }
  QPixmap picture = screen->grabWindow(0);
  if (argc == 6)
    picture = picture.copy(std::atoi(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5]));
  if (!picture.save(QString::fromLocal8Bit(argv[1]))) {
    std::fprintf(stderr, "screen-grab: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
