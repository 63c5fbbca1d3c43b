#pragma once

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QPixmap>
#include <QString>

class QPainter;

namespace zorbel {

// Icons of the embedded icon font, named as in the rounded icon set ("crop_free_rounded").
// The font draws a glyph for a name through a ligature. Where the rounded variant is missing
// the regular glyph of the same name is used, then a close alternative for names the
// installed font version lacks.
class Icons {
public:
    // The ligature text that draws `name`, or an empty string when no candidate exists.
    static QString glyph(const QString& name);
    // True when `ligature` is a single glyph of the icon font.
    static bool hasGlyph(const QString& ligature);
    static QFont font(int pixelSize);
    // Draws the icon centred in `rect`.
    static void paint(QPainter& painter, const QRectF& rect, const QString& name,
                      const QColor& color, int pixelSize);
    static QPixmap pixmap(const QString& name, const QColor& color, int pixelSize,
                          qreal devicePixelRatio = 2.0);
    static QIcon icon(const QString& name, const QColor& color, int pixelSize = 20);
};

} // namespace zorbel
