#pragma once

#include <QFont>
#include <QString>

namespace zorbel {

// Registers the fonts embedded in the program's resources (Inter and the icon font).
// Safe to call more than once; returns false when a font could not be loaded.
bool loadEmbeddedFonts();

// The family of the icon font ("Material Icons").
QString iconFontFamily();

} // namespace zorbel
