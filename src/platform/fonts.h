#pragma once

#include <QFont>
#include <QString>

namespace zorbel {

// Registers the fonts embedded in the program's resources (Inter and the icon font).
// Safe to call more than once; returns false when a font could not be loaded.
bool loadEmbeddedFonts();

// The family of the icon font ("Material Icons").
QString iconFontFamily();

// `font` drawing each character as its own glyph, for file names and paths: Inter's contextual
// alternates would otherwise show "5640x3172" as "5640×3172" and its ligatures would merge
// characters. Scripts that cannot be read unshaped (Arabic, Devanagari...) are still shaped.
// The text itself is untouched, so what is copied or compared stays the same.
QFont literalFont(QFont font);

} // namespace zorbel
