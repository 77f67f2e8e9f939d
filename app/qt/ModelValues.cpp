/*
 * Converts the form model's texts, rectangles and colours to Qt's types and back for texts, and
 * gives a widget its control's name and place.
 */
#include "app/qt/ModelValues.h"

#include <QByteArray>
#include <QWidget>

QString FromModelText(const std::string& text) {
  return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

std::string ToModelText(const QString& text) {
  // A character outside Latin-1 does not survive this conversion.
  const QByteArray bytes = text.toLatin1();
  return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

QRect ToRect(const TBounds& b) { return QRect(b.Left, b.Top, b.Width, b.Height); }

QColor ToQColor(TColor color, const QPalette& palette) {
  if ((color & 0xFF000000u) != 0) {
    if (color == clInfoBk) return palette.color(QPalette::ToolTipBase);
    if (color == clBtnFace) return palette.color(QPalette::Button);
    return palette.color(QPalette::Base);
  }
  // Red is the lowest byte: 0x00FF8000 gives red 0, green 128, blue 255.
  return QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
}

void PlaceAsControl(QWidget* w, const TControl& c) {
  w->setObjectName(QString::fromStdString(c.Name));
  w->setGeometry(ToRect(c.Bounds));
}
