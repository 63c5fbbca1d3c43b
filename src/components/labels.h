#pragma once

#include <QFont>
#include <QLabel>

namespace zorbel {

// A label in one of the palette's colours, at a pixel size and weight.
QLabel* makeLabel(const QString& text, QRgb color, int pixelSize, QFont::Weight weight,
                  QWidget* parent);

} // namespace zorbel
