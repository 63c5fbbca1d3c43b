#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

namespace zorbel {

// An opaque colour as 0xAARRGGBB (the same layout as QRgb), kept in Qt Core types so that the
// parser below builds without the GUI library.
using QrArgb = quint32;

// "#" and the red, green and blue components as six upper-case hexadecimal digits; alpha is
// not shown (0xFF0B4EA2 gives "#0B4EA2").
QString colorToHex(QrArgb color);

// Reads a colour typed by the user: surrounding white space and every "#" are dropped, three
// digits stand for six by doubling each ("f80" is "ff8800"), and exactly six hexadecimal
// digits, in either case, give the opaque colour. Anything else gives none; no sign, space or
// "0x" prefix slips through the way it would with a plain integer parse.
std::optional<QrArgb> colorFromHex(const QString& text);

// Why colorFromHex refuses `text`, in a Spanish sentence; empty when it reads a colour.
QString colorHexProblem(const QString& text);

} // namespace zorbel
