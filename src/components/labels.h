#pragma once

#include <QFont>
#include <QLabel>

namespace zorbel {

// A label in one of the palette's colours, at a pixel size and weight.
QLabel* makeLabel(const QString& text, QRgb color, int pixelSize, QFont::Weight weight,
                  QWidget* parent);

// A palette-coloured icon of `size` px centred in a label 6 px larger.
QLabel* makeIconLabel(const QString& iconName, QRgb color, int size, QWidget* parent);

} // namespace zorbel
