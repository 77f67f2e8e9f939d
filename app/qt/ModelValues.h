#pragma once
// The form model's values as Qt takes them: texts, places and colours.
#include <QColor>
#include <QPalette>
#include <QRect>
#include <QString>
#include <string>

#include "controls/FormControls.h"

class QWidget;

// Texts of the model are 8-bit; they are shown byte for byte.
QString FromModelText(const std::string& text);
std::string ToModelText(const QString& text);

QRect ToRect(const TBounds& b);
// 0x00BBGGRR, or a system colour of `palette` when the top byte is set.
QColor ToQColor(TColor color, const QPalette& palette);

// Gives `w` the control's name (tests and ControlWidget find it by it) and place.
void PlaceAsControl(QWidget* w, const TControl& c);
