#include "app/qt/WindowLook.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QString>
#include <QStyle>
#include <QWidget>
#include <algorithm>

namespace {

QString WindowFontFamily() { return QStringLiteral("MS Sans Serif"); }
QString PaneFontFamily() { return QStringLiteral("Times New Roman"); }
// The candidate list's 136-pixel columns hold names of up to twenty-one
// characters, too wide for the window font: the narrow twin of the window's
// sans-serif font keeps its height and lets every name be read to its copy letter.
QString ListFontFamily() { return QStringLiteral("Liberation Sans Narrow"); }
constexpr int WindowFontPixels = 11;
constexpr int PaneFontPixels = 13;

QFont PixelFont(const QString& family, int pixels) {
  QFont font(family);
  font.setPixelSize(pixels);
  font.setStyleHint(family == PaneFontFamily() ? QFont::Serif : QFont::SansSerif);
  return font;
}

}  // namespace

QPoint PlaceOnScreen(const QRect& available, const QSize& frame) {
  return QPoint(available.left() + std::max(0, (available.width() - frame.width()) / 2),
                available.top() + std::max(0, (available.height() - frame.height()) / 2));
}

void WindowLook::InstallFontFallbacks() {
  QFont::insertSubstitutions(WindowFontFamily(), {QStringLiteral("Liberation Sans"), QStringLiteral("Arial"),
                                                  QStringLiteral("DejaVu Sans")});
  QFont::insertSubstitutions(PaneFontFamily(), {QStringLiteral("Liberation Serif"), QStringLiteral("DejaVu Serif")});
}

QFont WindowLook::WindowFont() { return PixelFont(WindowFontFamily(), WindowFontPixels); }

QFont WindowLook::PaneFont() { return PixelFont(PaneFontFamily(), PaneFontPixels); }

QFont WindowLook::ListFont() { return PixelFont(ListFontFamily(), WindowFontPixels); }

QIcon WindowLook::SaveIcon() {
  QPixmap pm(16, 16);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setPen(QColor(0, 0, 0));
  p.setBrush(QColor(0, 0, 128));
  p.drawRect(1, 1, 13, 13);
  p.setBrush(Qt::white);
  p.drawRect(4, 2, 7, 5);
  p.setBrush(QColor(192, 192, 192));
  p.drawRect(4, 10, 7, 4);
  return QIcon(pm);
}

QIcon WindowLook::PrintIcon() {
  QPixmap pm(16, 16);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setPen(QColor(0, 0, 0));
  p.setBrush(Qt::white);
  p.drawRect(4, 1, 7, 5);
  p.setBrush(QColor(192, 192, 192));
  p.drawRect(1, 6, 13, 6);
  p.setBrush(Qt::white);
  p.drawRect(4, 10, 7, 4);
  p.setPen(QColor(0, 160, 0));
  p.drawPoint(12, 8);
  return QIcon(pm);
}

QIcon WindowLook::CloseIcon(const QWidget& window) { return window.style()->standardIcon(QStyle::SP_DialogCloseButton); }

void WindowLook::CenterOnDesktop(QWidget& window) {
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) return;
  // A window's position is that of its frame; the frame's margins are known
  // once the window manager has framed it, and taken as zero before.
  const QSize frame = window.frameGeometry().size().expandedTo(window.size());
  window.move(PlaceOnScreen(screen->availableGeometry(), frame));
}
